#pragma once

#include <QHashFunctions>
#include <QStringView>

namespace vok {

struct Project;
struct TimeEntry;

// The colour the calendars paint a project's sessions in, as hue, saturation and brightness
// (each 0 to 1). Derived from the client name so that one client's projects share a colour.
struct ProjectColour {
    double hue = 0;
    double saturation = 0;
    double brightness = 0;
    bool isNeutral = false; // internal time, not a project

    bool operator==(const ProjectColour&) const = default;

    // The colour of internal time.
    static const ProjectColour neutral;

    // From the client name, or the serial when the client is empty; never neutral.
    static ProjectColour of(const Project& project);
    // Neutral for internal time, else as for the session's client or project number.
    static ProjectColour of(const TimeEntry& entry);
    // The colour of a key text (lower-cased first).
    static ProjectColour forKey(QStringView key);
};

inline constexpr ProjectColour ProjectColour::neutral{0.78, 0.45, 0.78, true};

size_t qHash(const ProjectColour& colour, size_t seed = 0) noexcept;

} // namespace vok

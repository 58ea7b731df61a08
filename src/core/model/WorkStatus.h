#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace vok {

// One mood of the day, by the seconds worked today.
struct WorkStatus {
    QString phrase;
    QString artName; // picture name; the panel falls back to the emoji when it has none
    QString emoji;
    double from = 0; // seconds worked today from which this status holds

    const QString& id() const { return artName; }

    // The table in ascending order of `from`.
    static const std::vector<WorkStatus>& allCases();
    // Shown before anything is tracked today; not part of allCases().
    static const WorkStatus& notStarted();
    // Absent for seconds that are not above 0 (or not a number).
    static std::optional<WorkStatus> forTime(double seconds);

    bool operator==(const WorkStatus& other) const = default;
};

} // namespace vok

/*
 * Hashes a key text into a colour, so the same key gives the same colour with nothing stored. Both
 * of() overloads choose the key, the client name or else the project's serial, and leave the rest
 * to forKey().
 */
#include "model/ProjectColour.h"

#include "model/Project.h"
#include "model/TimeEntry.h"

#include <cstdint>

namespace vok {

ProjectColour ProjectColour::forKey(QStringView key) {
    const QByteArray bytes = key.toString().toLower().toUtf8();
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001B3ull;
    }
    const std::uint64_t mixed = h * 0x9E3779B97F4A7C15ull;
    // The top 24 bits divided by 2^24 give a hue from 0 up to, but not including, 1.
    const double hue = static_cast<double>(mixed >> 40) / 16777216.0;
    const auto k = static_cast<double>((h >> 12) & 3);
    // With k = 3 the saturation is 0.73 and the brightness 0.67.
    return ProjectColour{hue, k * 0.07 + 0.52, k * -0.05 + 0.82, false};
}

ProjectColour ProjectColour::of(const Project& project) {
    return forKey(project.clientName.isEmpty() ? project.serial : project.clientName);
}

ProjectColour ProjectColour::of(const TimeEntry& entry) {
    if (entry.isInternal)
        return neutral;
    return forKey(entry.clientName.isEmpty() ? entry.projectSerial : entry.clientName);
}

size_t qHash(const ProjectColour& colour, size_t seed) noexcept {
    return qHashMulti(seed, colour.hue, colour.saturation, colour.brightness, colour.isNeutral);
}

} // namespace vok

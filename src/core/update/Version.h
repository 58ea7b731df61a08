#pragma once

#include <QStringView>
#include <compare>
#include <cstdint>
#include <vector>

namespace vok {

// Dotted version texts compared part by part as numbers: 1.10 is newer than 1.9, and 1.2,
// 1.2.0 and 1.2.0.0 are the same version. Never fails: a part that cannot be read counts 0.
class Version {
public:
    Version() = delete;

    // less: a is older than b; equal: the same version; greater: a is newer.
    static std::strong_ordering compare(QStringView a, QStringView b);
    static bool isNewer(QStringView version, QStringView than);

private:
    static std::vector<std::int64_t> parts(QStringView text);
};

} // namespace vok

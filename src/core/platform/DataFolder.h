#pragma once

#include <QString>

namespace vok {

// The folder that holds every administration's database: ~/.local/share/Vok.
class DataFolder {
public:
    DataFolder() = delete;

    // The folder's path, created with its parents when missing; throws vok::Error when it
    // cannot be made.
    static QString path();

    // The folder's path without touching the disk.
    static QString location();

    // Points the folder elsewhere (tests); an empty path restores the standard one.
    static void setOverride(const QString& path);
};

} // namespace vok

#pragma once

#include "support/Error.h"

#include <QString>

namespace vok {

// An update package: a tar.xz whose one top-level entry is the app folder.

// Caps on what one package may unpack to.
struct PackageLimits {
    qint64 unpackedBytes = qint64(2) * 1024 * 1024 * 1024;
    qint64 entries = 100000;
};

// A package that cannot be unpacked or written; description() is a whole sentence.
class PackageError : public Error {
public:
    using Error::Error;
};

// Unpacks the package into `folder`, which must exist. Only an xz-compressed tar opens. Only
// regular files, folders and relative links that land inside the folder (followed through the
// package's other links, as the kernel would) are allowed; no absolute names, no "..", no
// hard links, nothing written through a link, nothing overwritten. Throws PackageError; the
// caller removes what was unpacked.
void extractPackage(const QString& package, const QString& folder,
                    const PackageLimits& limits = {});

// Packs the app folder (and everything in it, links kept as links) into a tar.xz whose
// top-level entry is the folder's own name. Throws PackageError.
void writePackage(const QString& appFolder, const QString& package);

} // namespace vok

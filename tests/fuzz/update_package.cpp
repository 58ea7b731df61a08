// An update package unpacked into a temporary folder.

#include "FuzzSupport.h"
#include "update/PackageArchive.h"

#include <QTemporaryDir>

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QTemporaryDir temp;
    fuzz::require(temp.isValid());
    const QString package = temp.filePath(QStringLiteral("Vok.tar.xz"));
    const QString folder = temp.filePath(QStringLiteral("unpacked"));
    fuzz::writeFile(package, fuzz::bytes(data, size));
    fuzz::require(QDir().mkpath(folder));
    // Small caps keep one run quick; the checks are the same at any size.
    PackageLimits limits;
    limits.unpackedBytes = 16 * 1024 * 1024;
    limits.entries = 1000;
    fuzz::tolerate([&] { extractPackage(package, folder, limits); });
    return 0;
}

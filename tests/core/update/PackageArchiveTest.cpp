/*
 * Unpacks a handmade archive whose symbolic links lead through other links, some by way of the
 * unpack folder itself, and checks that they end up at the right places inside it.
 */
#include "update/PackageArchive.h"
#include "TestPackages.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;
using namespace vok::test;

namespace {

TEST(PackageArchive, LinksThatLandInsideThroughOtherLinksUnpack) {
    QTemporaryDir root;
    const QString package = root.filePath("Vok.tar.xz");
    // "up" is the unpack folder itself; "lib/back" passes through it and "share" back in.
    writeRawPackage(
        package, {{RawEntry::Type::file, "Vok.app/share/readme.txt", "Read me", 0644},
                  {RawEntry::Type::link, "Vok.app/lib/readme", "../docs/readme.txt", 0777},
                  {RawEntry::Type::link, "Vok.app/docs", "share", 0777},
                  {RawEntry::Type::link, "Vok.app/up", "..", 0777},
                  {RawEntry::Type::link, "Vok.app/lib/back", "../up/Vok.app/docs/../lib", 0777}});
    const QString folder = root.filePath("unpacked");
    QDir().mkpath(folder);
    ASSERT_NO_THROW(extractPackage(package, folder));
    // Goes from lib/readme to docs/readme.txt, and docs is itself a link to share.
    EXPECT_EQ(readFile(folder + "/Vok.app/lib/readme"), "Read me");
    // Step by step: up leads to the unpack folder, Vok.app back in, docs to share, ".." to
    // Vok.app, then lib.
    EXPECT_EQ(QFileInfo(folder + "/Vok.app/lib/back").canonicalFilePath(),
              QFileInfo(folder + "/Vok.app/lib").canonicalFilePath());
}

} // namespace

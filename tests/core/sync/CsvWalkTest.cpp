#include "common/TestFiles.h"
#include "sync/StudioFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;
using vok::testfiles::writeFile;

namespace {

enum EntryKind { file, linkToFile, linkToFolder };

// Every timesheet file the walk hands out, as "folder/name" from where it started.
QStringList walked(const QString& folder, int maximumDepth) {
    QStringList found;
    StudioFiles::walkCsvFiles(folder, maximumDepth, [&](const StudioFiles::CsvFile& file) {
        found << file.folder + file.entry.name();
    });
    found.sort();
    return found;
}

} // namespace

// What a person folder written by other computers may hold, and whether the walk takes it.
TEST(CsvWalk, TakesVisibleCsvFilesAtAnyDepthAndNeverFollowsALink) {
    QTemporaryDir temp;
    const QString root = temp.path() + QStringLiteral("/Sam");
    const QString outside = temp.path() + QStringLiteral("/outside");
    writeFile(outside + QStringLiteral("/2025-03.csv"), "id\n");

    const struct {
        const char* path;
        EntryKind kind;
        bool taken;
    } cases[] = {
        {"loose.csv", file, true},
        {"2025/months/2025-03.csv", file, true},
        {"2025/weeks/2025-W10.CSV", file, true}, // the extension in any case
        {"a/b/c/d/deep.csv", file, true},        // four folders down, the bound
        {"a/b/c/d/e/deeper.csv", file, false},   // five: beyond it
        {".hidden.csv", file, false},
        {"2025/months/._2025-03.csv", file, false}, // another system's shadow file
        {".trash/2025-04.csv", file, true},         // hidden folders are walked
        {"notes.txt", file, false},
        {"csv", file, false},
        {"2025.csv.bak", file, false},
        {"2025/months/2025-04.csv", linkToFile, false},
        {"linked", linkToFolder, false},
    };
    for (const auto& c : cases) {
        const QString path = root + u'/' + QLatin1String(c.path);
        QDir().mkpath(QFileInfo(path).path());
        if (c.kind == file)
            writeFile(path, "id\n");
        else
            ASSERT_TRUE(
                QFile::link(c.kind == linkToFile ? outside + "/2025-03.csv" : outside, path));
    }
    QDir().mkpath(root + QStringLiteral("/.csv")); // a folder named like a sheet

    QStringList expected;
    for (const auto& c : cases) {
        if (c.taken)
            expected << QLatin1String(c.path);
    }
    expected.sort();
    EXPECT_EQ(walked(root, 4), expected);

    // Depth 0 takes the folder's own files only.
    EXPECT_EQ(walked(root, 0), QStringList{QStringLiteral("loose.csv")});
    // A link in place of the folder itself is not walked; a missing folder gives nothing.
    ASSERT_TRUE(QFile::link(root, temp.path() + QStringLiteral("/link")));
    EXPECT_TRUE(walked(temp.path() + QStringLiteral("/link"), 4).isEmpty());
    EXPECT_TRUE(walked(temp.path() + QStringLiteral("/missing"), 4).isEmpty());
}

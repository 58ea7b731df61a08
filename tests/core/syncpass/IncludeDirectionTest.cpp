/*
 * Guards the layering of the core by reading its sources as text. includesIn collects the quoted
 * includes of one room, and the tests compare the level of the including room with that of the
 * target's first path segment. Rooms on the same level, such as support and platform, may include
 * each other.
 */
#include "TestFiles.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <map>

namespace {

// The core's rooms, bottom up; a file may include its own room and the rooms below it.
const std::map<QString, int> kLevel = {
    {QStringLiteral("support"), 0}, {QStringLiteral("platform"), 0}, {QStringLiteral("update"), 0},
    {QStringLiteral("model"), 1},   {QStringLiteral("store"), 2},    {QStringLiteral("sync"), 3},
    {QStringLiteral("export"), 4},  {QStringLiteral("report"), 5},
};

// Known and awaiting a move: moving hours is done on the store, not a record of its own.
const QStringList kPending = {QStringLiteral("model/HoursMove.cpp -> store/EntryStore.h")};

const QString kCore = QStringLiteral(VOK_TEST_DATA "/../../src/core");

struct Include {
    QString file;   // "sync/Timesheet.cpp"
    QString target; // "export/EntryExporter.h"
};

QList<Include> includesIn(const QString& room) {
    // The multiline option lets ^ match at every line; without it only the very start of a file
    // could match. Includes in angle brackets or with leading spaces are not collected.
    static const QRegularExpression include(QStringLiteral(R"re(^#include "([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QList<Include> found;
    QDirIterator files(kCore + u'/' + room, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Cuts off the core path, a slash and the room, leaving "/Timesheet.cpp", and puts the
        // room back in front: "sync/Timesheet.cpp".
        const QString file = room + path.mid(kCore.size() + room.size() + 1);
        const QString text = QString::fromUtf8(vok::testfiles::readFile(path));
        for (auto match = include.globalMatch(text); match.hasNext();)
            found.append(Include{file, match.next().captured(1)});
    }
    return found;
}

} // namespace

TEST(IncludeDirection, SupportModelSyncExportAndReportIncludeNothingAboveThem) {
    for (const QString& room :
         {QStringLiteral("support"), QStringLiteral("model"), QStringLiteral("sync"),
          QStringLiteral("export"), QStringLiteral("report")}) {
        const QList<Include> includes = includesIn(room);
        // With a wrong source path nothing would be found, and the loop below would pass without
        // checking anything.
        ASSERT_FALSE(includes.isEmpty()) << room.toStdString();
        for (const Include& include : includes) {
            const auto target = kLevel.find(include.target.section(u'/', 0, 0));
            if (target == kLevel.end())
                continue; // a header beside the core's rooms
            const QString edge = include.file + QStringLiteral(" -> ") + include.target;
            if (kPending.contains(edge))
                continue;
            // For example, sync is 3 and export is 4, so a sync file including an export header
            // fails, while the reverse passes.
            EXPECT_LE(target->second, kLevel.at(room)) << edge.toStdString();
        }
    }
}

TEST(IncludeDirection, OnlyThePassItselfIncludesTheSyncPass) {
    for (const Include& include : includesIn(QStringLiteral("sync")))
        if (include.target == u"sync/SharedFolderSync.h") {
            EXPECT_EQ(include.file, QStringLiteral("sync/SharedFolderSync.cpp"))
                << include.file.toStdString();
        }
}

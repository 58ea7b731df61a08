#include "common/TestFiles.h"

#include <QDirIterator>
#include <QFile>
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

const QString kCore = QStringLiteral(VOK_TEST_DATA "/../../src/core");

struct Include {
    QString file;   // "sync/Timesheet.cpp"
    QString target; // "export/EntryExporter.h"
};

// What one file of the core ("sync/Timesheet.cpp") includes.
QStringList includesOf(const QString& file) {
    static const QRegularExpression include(QStringLiteral(R"re(^#include "([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    const QString text = QString::fromUtf8(vok::testfiles::readFile(kCore + u'/' + file));
    for (auto match = include.globalMatch(text); match.hasNext();)
        found.append(match.next().captured(1));
    return found;
}

QList<Include> includesIn(const QString& room) {
    QList<Include> found;
    QDirIterator files(kCore + u'/' + room, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = room + files.next().mid(kCore.size() + room.size() + 1);
        for (const QString& target : includesOf(file))
            found.append(Include{file, target});
    }
    return found;
}

} // namespace

TEST(IncludeDirection, NoRoomOfTheCoreIncludesARoomAboveIt) {
    for (const auto& [room, level] : kLevel) {
        const QList<Include> includes = includesIn(room);
        ASSERT_FALSE(includes.isEmpty()) << room.toStdString();
        for (const Include& include : includes) {
            const auto target = kLevel.find(include.target.section(u'/', 0, 0));
            if (target == kLevel.end())
                continue; // a header beside the core's rooms
            const QString edge = include.file + QStringLiteral(" -> ") + include.target;
            EXPECT_LE(target->second, level) << edge.toStdString();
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

// The settings and the registry of administrations share only the key table, which needs
// neither of them: the registry never reaches into the settings object.
TEST(IncludeDirection, SettingsKeysSitBelowBothTheSettingsAndTheRegistry) {
    const QStringList above{QStringLiteral("AppSettings.h"),
                            QStringLiteral("AdministrationRegistry.h")};
    for (const char* file : {"SettingsKeys.h", "SettingsKeys.cpp"}) {
        ASSERT_TRUE(QFile::exists(kCore + u'/' + QLatin1String(file))) << file;
        const QStringList includes = includesOf(QLatin1String(file));
        for (const QString& target : above)
            EXPECT_FALSE(includes.contains(target)) << file << " -> " << target.toStdString();
    }
    for (const char* file : {"AdministrationRegistry.h", "AdministrationRegistry.cpp"})
        EXPECT_FALSE(includesOf(QLatin1String(file)).contains(QStringLiteral("AppSettings.h")))
            << file;
    EXPECT_TRUE(includesOf(QStringLiteral("AdministrationRegistry.cpp"))
                    .contains(QStringLiteral("SettingsKeys.h")));
    EXPECT_TRUE(
        includesOf(QStringLiteral("AppSettings.h")).contains(QStringLiteral("SettingsKeys.h")));
}

namespace {

const QString kApp = QStringLiteral(VOK_TEST_DATA "/../../src/app");

// The application's rooms, bottom up, each in its lane. The desktop's implementations, the
// system services and the views each stand on the model alone: none of them includes another
// lane, and only the shell (no lane) joins them. Screens of one level never include each
// other, so no two of them can form a loop.
struct AppRoom {
    int level;
    QString lane; // empty: every lane may include it, or it may include every lane
};
const std::map<QString, AppRoom> kAppLevel = {
    {QStringLiteral("model"), {0, {}}},
    {QStringLiteral("desktop"), {1, QStringLiteral("desktop")}},
    {QStringLiteral("services"), {1, QStringLiteral("services")}},
    {QStringLiteral("views/components"), {1, QStringLiteral("views")}},
    {QStringLiteral("views/history"), {2, QStringLiteral("views")}},
    {QStringLiteral("views/panel"), {2, QStringLiteral("views")}},
    {QStringLiteral("views/settings"), {3, QStringLiteral("views")}},
    {QStringLiteral("views/search"), {3, QStringLiteral("views")}},
    {QStringLiteral("views/reports"), {3, QStringLiteral("views")}},
    {QStringLiteral("views/files"), {3, QStringLiteral("views")}},
    {QStringLiteral("views/main"), {4, QStringLiteral("views")}},
    {QString(), {5, {}}}, // the shell: the files in src/app itself
};

// "views/history/HistoryView.h" -> "views/history"; "VokApp.h" -> "".
QString appRoom(const QString& file) {
    const QStringList parts = file.split(u'/');
    if (parts.size() == 1)
        return {};
    if (parts.first() == u"views")
        return parts.size() > 2 ? parts.mid(0, 2).join(u'/') : QStringLiteral("views");
    return parts.first();
}

} // namespace

TEST(IncludeDirection, NoRoomOfTheApplicationIncludesARoomAboveOrBesideIt) {
    static const QRegularExpression include(QStringLiteral(R"re(^#include "app/([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    int checked = 0;
    QDirIterator files(kApp, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString file = files.next().mid(kApp.size() + 1);
        const QString room = appRoom(file);
        ASSERT_TRUE(kAppLevel.contains(room))
            << "a file outside every room: " << file.toStdString();
        const QString text = QString::fromUtf8(vok::testfiles::readFile(kApp + u'/' + file));
        for (auto match = include.globalMatch(text); match.hasNext();) {
            const QString target = match.next().captured(1);
            const QString targetRoom = appRoom(target);
            if (targetRoom == room)
                continue;
            ++checked;
            ASSERT_TRUE(kAppLevel.contains(targetRoom)) << target.toStdString();
            const AppRoom& from = kAppLevel.at(room);
            const AppRoom& to = kAppLevel.at(targetRoom);
            const std::string edge = file.toStdString() + " -> " + target.toStdString();
            EXPECT_LT(to.level, from.level) << edge;
            EXPECT_TRUE(from.lane.isEmpty() || to.lane.isEmpty() || from.lane == to.lane)
                << "across lanes: " << edge;
        }
    }
    EXPECT_GT(checked, 100);
}

#include "Fixtures.h"
#include "ModelHarness.h"

#include "common/Records.h"
#include "common/TestFiles.h"
#include "export/EntryExporter.h"
#include "support/Calendar.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using vok::test::session;
using vok::test::uuid;
using vok::testfiles::readFile;
using Format = EntryExporter::Format;

namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;

class ExportTest : public ModelTest {
protected:
    QString target = computer.root.filePath(QStringLiteral("out/export"));

    void SetUp() override {
        model->settings()->setMachineName(QStringLiteral("Sam"));
        QDir().mkpath(computer.root.filePath(QStringLiteral("out")));
    }

    // An hour of work `hours` after the start of the shown day.
    TimeEntry onShownDay(int n, double hours) const {
        const Instant start = model->historyDay() + hours * kHour;
        return session({.id = uuid(n), .startedAt = start, .endedAt = start + kHour});
    }

    void answer(const QString& path) { computer.dialogs->answers.push_back(path); }
};

TEST_F(ExportTest, TheShownDayGoesToTheChosenFileAndIsShown) {
    const QList<TimeEntry> day{onShownDay(1, 9), onShownDay(2, 11)};
    TimeEntry yesterday = onShownDay(3, 9);
    yesterday.startedAt -= kDay;
    *yesterday.endedAt -= kDay;
    model->store()->saveAll(day + QList<TimeEntry>{yesterday});
    answer(target + QStringLiteral(".csv"));

    run(model->exportSessions(ExportScope::day, Format::csv));

    EXPECT_EQ(readFile(target + QStringLiteral(".csv")),
              EntryExporter::data(day, Format::csv, QStringLiteral("Sam")));
    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    const FileDialogs::Request& panel = computer.dialogs->requests[0];
    EXPECT_EQ(panel.title, QStringLiteral("Export tracked time"));
    EXPECT_EQ(panel.suggestedName,
              EntryExporter::suggestedFilename(day, Format::csv, QStringLiteral("Sam"),
                                               Calendar::current()));
    EXPECT_THAT(panel.nameFilters,
                ::testing::ElementsAre(QStringLiteral("Comma-separated text (*.csv)")));
    EXPECT_EQ(panel.defaultSuffix, QStringLiteral("csv"));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 2 sessions."));
    EXPECT_THAT(computer.workspace->revealed,
                ::testing::ElementsAre(target + QStringLiteral(".csv")));
}

TEST_F(ExportTest, OneSessionIsCountedInTheSingular) {
    struct Case {
        int sessions;
        QString message;
    };
    for (const Case& c : {Case{1, QStringLiteral("Exported 1 session.")},
                          Case{3, QStringLiteral("Exported 3 sessions.")}}) {
        model->store()->eraseEverything();
        for (int n = 1; n <= c.sessions; ++n)
            model->store()->save(onShownDay(n, 8 + n));
        answer(target + QString::number(c.sessions));
        run(model->exportSessions(ExportScope::day, Format::json));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->text, c.message);
    }
}

TEST_F(ExportTest, EverythingMeansEveryLiveSessionNotOnlyTheFoundOnes) {
    TimeEntry old = onShownDay(1, 9);
    old.startedAt -= 400 * kDay;
    *old.endedAt -= 400 * kDay;
    const TimeEntry gone = onShownDay(3, 13);
    model->store()->saveAll({old, onShownDay(2, 11), gone});
    model->store()->deleteEntry(gone.id);
    model->setSearchResults({onShownDay(2, 11)});
    answer(target + QStringLiteral(".json"));

    run(model->exportSessions(ExportScope::everything, Format::json));

    EXPECT_EQ(readFile(target + QStringLiteral(".json")),
              EntryExporter::data(model->store()->recentEntries(10), Format::json,
                                  QStringLiteral("Sam")));
    EXPECT_THAT(readFile(target + QStringLiteral(".json")).toStdString(),
                ::testing::Not(::testing::HasSubstr(uuid(3).toStdString())));
    EXPECT_THAT(computer.dialogs->requests.at(0).nameFilters,
                ::testing::ElementsAre(QStringLiteral("JSON (*.json)")));
    EXPECT_EQ(computer.dialogs->requests.at(0).defaultSuffix, QStringLiteral("json"));
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 2 sessions."));
}

TEST_F(ExportTest, EverythingStopsAtTheLimitAndSaysWhenItLeftSessionsOut) {
    // The limit stands at 3 here, for the 100000 of the program.
    model->setExportLimit(3);
    // Sessions a minute apart before the shown day, the newest first.
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 4; ++n) {
        const Instant start = model->historyDay() - n * 60.0;
        sessions.append(session({.id = uuid(n), .startedAt = start, .endedAt = start + 50}));
    }
    const TimeEntry oldest = sessions.takeLast();
    model->store()->saveAll(sessions);

    struct Case {
        const char* name;
        QString message;
    };
    const Case cases[] = {
        {"exactly as many as an export holds", QStringLiteral("Exported 3 sessions.")},
        {"one more", QStringLiteral("Exported the newest 3 sessions: one export holds no more, "
                                    "so older ones were left out.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer(target + QStringLiteral(".csv"));
        run(model->exportSessions(ExportScope::everything, Format::csv));
        ASSERT_TRUE(model->status());
        EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
        EXPECT_EQ(model->status()->text, c.message);
        const QByteArray written = readFile(target + QStringLiteral(".csv"));
        EXPECT_TRUE(written.contains(sessions.last().id.toUtf8()));
        EXPECT_FALSE(written.contains(oldest.id.toUtf8()));
        model->store()->save(oldest);
    }
}

TEST_F(ExportTest, AnEmptyDayShowsNoPanel) {
    TimeEntry tomorrow = onShownDay(1, 9);
    tomorrow.startedAt += kDay;
    *tomorrow.endedAt += kDay;
    model->store()->save(tomorrow);

    run(model->exportSessions(ExportScope::day, Format::csv));

    EXPECT_TRUE(computer.dialogs->requests.empty());
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
    EXPECT_EQ(model->status()->text, QStringLiteral("Nothing to export."));
}

TEST_F(ExportTest, CancellingThePanelWritesAndSaysNothing) {
    model->store()->save(onShownDay(1, 9));
    run(model->exportSessions(ExportScope::day, Format::csv)); // no answer queued: cancel

    EXPECT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(computer.workspace->revealed.empty());
    EXPECT_TRUE(QDir(computer.root.filePath(QStringLiteral("out"))).isEmpty());
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsReportedAndNotShown) {
    model->store()->save(onShownDay(1, 9));
    answer(computer.root.filePath(QStringLiteral("missing/folder/export.csv")));

    run(model->exportSessions(ExportScope::day, Format::csv));

    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_THAT(
        model->status()->text.toStdString(),
        ::testing::StartsWith("Could not write " +
                              computer.root.filePath(QStringLiteral("missing")).toStdString()));
    EXPECT_TRUE(model->status()->undoableDeletions.isEmpty());
    EXPECT_TRUE(computer.workspace->revealed.empty());
}

} // namespace

/*
 * Checks what a newly made AppModel holds before anyone uses it: the administration it opens, the
 * place of its store, its starting values and which writes raise a signal. The tests that need a
 * special start write the registry or block the data folder before calling makeModel, because the
 * model reads both while it is made. Calling bootstrap is a separate, later step with effects of
 * its own, such as storing the list of administrations.
 */
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "sync/TimesheetPeriod.h"

#include <QFile>
#include <QFileInfo>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

class StartupTest : public ::testing::Test {
protected:
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
};

TEST_F(StartupTest, AFirstStartOpensTheLocalAdministrationInTheDataFolder) {
    auto model = computer.makeModel();

    ASSERT_EQ(model->administrations().size(), 1);
    EXPECT_EQ(model->administration().id, QStringLiteral("default"));
    EXPECT_EQ(model->administration().name, QStringLiteral("Local"));
    EXPECT_EQ(model->store()->filePath(),
              QFileInfo(computer.dataFolder + QStringLiteral("/vok.sqlite3")).absoluteFilePath());
    EXPECT_EQ(model->startupError(), std::nullopt);
    // Making the model falls back on the built-in administration without storing it. The list is
    // written by bootstrap, so the two checks on admin.list must stand on either side of that
    // call.
    EXPECT_FALSE(computer.defaults->contains(QStringLiteral("admin.list")));

    run(model->bootstrap());
    EXPECT_TRUE(computer.defaults->contains(QStringLiteral("admin.list")));
}

TEST_F(StartupTest, AnUnknownCurrentAdministrationOpensTheFirstOfTheList) {
    Administration studio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
    AdministrationRegistry::saveAdministrations(
        {studio, Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")}},
        *computer.defaults);
    // The stored id matches neither saved administration. Studio stands before Local in the list,
    // so opening studio-1 shows that the order decides and not the id "default".
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("gone"), *computer.defaults);

    auto model = computer.makeModel();
    EXPECT_EQ(model->administration().id, QStringLiteral("studio-1"));
    EXPECT_EQ(model->settings()->administrationId(), QStringLiteral("studio-1"));
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedTracksInMemoryAndSaysWhy) {
    // The data folder's place is taken by a file.
    QFile blocker(computer.dataFolder);
    // Opening for writing creates the file, and a folder can then no longer be made at the same
    // path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto model = computer.makeModel();
    ASSERT_NE(model->store(), nullptr);
    EXPECT_TRUE(model->store()->filePath().isEmpty());
    ASSERT_TRUE(model->startupError());
    // Start and end are compared apart, since the reason in brackets between them is not fixed by
    // this test.
    EXPECT_TRUE(model->startupError()->startsWith(QStringLiteral(
        "Could not open ~/.local/share/Vok. Tracking to a temporary database that will not "
        "survive a quit. (Could not make ")))
        << model->startupError()->toStdString();
    EXPECT_TRUE(model->startupError()->endsWith(QStringLiteral(".)")));

    // The tracker works on the temporary books.
    run(model->bootstrap());
    Project project{.serial = QStringLiteral("P1"), .name = QStringLiteral("Facade")};
    model->tracker()->start(project, QString(), QString());
    EXPECT_TRUE(model->tracker()->isTracking());
}

TEST_F(StartupTest, AFreshModelStartsOnTheDocumentedValues) {
    auto model = computer.makeModel();
    EXPECT_EQ(model->historyScope(), HistoryScope::day);
    EXPECT_EQ(model->historyLayout(), HistoryLayout::list);
    EXPECT_EQ(model->windowSection(), MainWindowSection::history);
    EXPECT_EQ(model->reportKind(), TimesheetPeriod::Kind::month);
    EXPECT_EQ(model->searchRange(), SearchRange::threeMonths);
    EXPECT_EQ(model->period(), TimesheetPeriod(TimesheetPeriod::Kind::week, kWednesdayMorning,
                                               TimesheetPeriod::calendar()));
    // Week 1 of 2026 began on Monday 29 December 2025. Monday 2 March is nine weeks later, so the
    // Wednesday after it falls in week 10.
    EXPECT_EQ(model->period().id(), QStringLiteral("2026-W10"));
    // Midnight in Amsterdam (UTC+1) before 11:00 local.
    EXPECT_EQ(model->historyDay(), kWednesdayMorning - 11 * 3600);
    EXPECT_FALSE(model->importChoices().includeClashes);
    EXPECT_FALSE(model->importChoices().useIncomingProjectNames);
    EXPECT_TRUE(model->importChoices().includeTasks);
    EXPECT_FALSE(model->taskList().isEnabled());
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(StartupTest, WritesNotifyOnlyRealChangesAndTheReportKindClearsItsError) {
    auto model = computer.makeModel();
    auto sections = countSignal(*model, &AppModel::windowSectionChanged);
    // A fresh model already stands on history, so this write changes nothing and must stay silent.
    model->setWindowSection(MainWindowSection::history);
    EXPECT_EQ(*sections, 0);
    model->setWindowSection(MainWindowSection::search);
    EXPECT_EQ(*sections, 1);

    model->setStudioError(QStringLiteral("The studio folder is not there."));
    // Month is the starting kind, so this write is no change and the error stays. The move to week
    // below is a change and clears it.
    model->setReportKind(TimesheetPeriod::Kind::month);
    EXPECT_EQ(model->studioError(), QStringLiteral("The studio folder is not there."));
    model->setReportKind(TimesheetPeriod::Kind::week);
    EXPECT_EQ(model->studioError(), std::nullopt);
}

} // namespace

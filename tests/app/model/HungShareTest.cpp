// A studio folder on a share that never answers: start-up, switching, stopping and the history
// go on without it, and what comes from it fills in once it answers.
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QDir>
#include <QFile>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

// The books without a shared folder: SetUp gives one to the studio alone. The switching test
// starts and ends here.
const Administration kLocalAdministration{
    .id = QStringLiteral("default"), .name = QStringLiteral("Local"), .keepsLocal = true};
const Administration kStudioAdministration{.id = QStringLiteral("studio-1"),
                                           .name = QStringLiteral("Studio")};

// Starts a job and says when it ended.
QCoro::Task<> noteEnd(QCoro::Task<> task, std::shared_ptr<bool> done) {
    // The task and the flag are parameters taken by value, so they live in the coroutine for as
    // long as it runs, also after launch has returned. The flag is set only once the job has
    // finished.
    co_await std::move(task);
    *done = true;
}
// Returns at once with a flag that settle can poll, so a job stuck on the share shows up as a
// failed expectation. Dropping the handle does not stop the job: a QCoro task starts right away
// and goes on without it.
std::shared_ptr<bool> launch(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> running = noteEnd(std::move(task), done);
    Q_UNUSED(running);
    return done;
}

// Makes no model itself. Each test does so once the settings and sessions it needs are in place,
// and holds the share's queue at the point where the hang should begin.
class HungShareTest : public ::testing::Test {
protected:
    // Writes the registry and the settings before any model exists, so that makeModel begins with
    // the studio as current administration and its folder, sync and automatic upload already set.
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("studio"));
        ASSERT_TRUE(QDir().mkpath(folder));
        AdministrationRegistry::saveAdministrations({kLocalAdministration, kStudioAdministration},
                                                    *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(kStudioAdministration.id,
                                                         *computer.defaults);
        AppSettings settings(kStudioAdministration.id, computer.defaults);
        settings.setMachineName(QStringLiteral("Ann"));
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(true);
        settings.setAutoUploadEnabled(true);
    }

    // A session that runs since an hour ago and one of yesterday, in the studio books.
    void trackInStudioBooks() {
        // The file name has to match the one the model uses for this id; otherwise the model would
        // open other books and find neither session.
        EntryStore store(computer.dataFolder +
                         QStringLiteral("/vok-%1.sqlite3").arg(kStudioAdministration.id));
        store.save(sessionAt(time->now() - 86400, time->now() - 86400 + 3600));
        store.save(sessionAt(time->now() - 3600, std::nullopt));
    }

    // Empty when there is no status, so a missing message fails the comparison instead of
    // dereferencing nothing.
    QString statusText() const { return model->status() ? model->status()->text : QString(); }

    // Declared first, so it is built before the clock, the computer and the model and destroyed
    // after them.
    EarlierJobsEnded earlierJobsEnded;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    QTemporaryDir root;
    QString folder;
    // Takes `time`, so it has to be declared below it: members are initialised in the order of
    // their declaration.
    Computer computer{time};
    std::unique_ptr<AppModel> model;
};

// Every job is launched and polled while the queue is held, so any wait for the share fails the
// assertion with its own message.
TEST_F(HungShareTest, StartUpStopAndTheHistoryFinishWhileTheShareHangs) {
    // The store is opened here before a model is made, so the folder for its file has to be there
    // already.
    ASSERT_TRUE(QDir().mkpath(computer.dataFolder));
    trackInStudioBooks();
    model = computer.makeModel();
    // Made between the model and bootstrap, so that the share is already silent when start-up
    // first needs it.
    HeldQueue hung(*model, folder);

    auto started = launch(model->bootstrap());
    ASSERT_TRUE(settle([&] { return *started; })) << "start-up waited for the share";
    ASSERT_TRUE(model->tracker()->current());
    // Two tracked days, yesterday and today, while the shown day lists today's running session
    // alone.
    EXPECT_EQ(model->historyDays().size(), 2);
    EXPECT_EQ(model->historyEntries().size(), 1);
    // The loops run: the midnight split sleeps until the next midnight.
    EXPECT_GE(time->pendingSleeps(), 1);
    // The date of the sheet comes from the share, so it stays empty for now while the rest is
    // filled in.
    EXPECT_EQ(model->uploadedAt(), std::nullopt);

    auto stopped = launch(model->stop());
    ASSERT_TRUE(settle([&] { return *stopped; })) << "Stop waited for the share";
    EXPECT_FALSE(model->tracker()->current());
    // The session began an hour before and the virtual clock has not moved, hence exactly 1h.
    EXPECT_THAT(statusText().toStdString(), ::testing::StartsWith("Logged 1h"));
    ASSERT_EQ(model->historyEntries().size(), 1);
    EXPECT_TRUE(model->historyEntries().front().endedAt.has_value());

    auto shown = launch(model->showScope(HistoryScope::week));
    ASSERT_TRUE(settle([&] { return *shown; })) << "the history waited for the share";
    // Tuesday's and Wednesday's sessions fall in the same week.
    EXPECT_EQ(model->periodEntries().size(), 2);

    // Once the share answers, the sheet's date fills in for the period on screen.
    const QString sheet =
        Timesheet::file(TimesheetFolder::existingFolder(folder, QStringLiteral("Ann"),
                                                        model->settings()->machineId()),
                        model->period());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(sheet).path()));
    // An empty file is enough: the test waits for uploadedAt to have a value and does not look
    // inside the sheet.
    QFile file(sheet);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Comes after the file was made, so that the work held back until now finds it.
    hung.release();
    EXPECT_TRUE(settle([&] { return model->uploadedAt().has_value(); }));
}

// Entering and leaving the studio books must both finish while the work on their folder is stuck.
TEST_F(HungShareTest, SwitchingToAndFromBooksOnAHungShareFinishes) {
    AdministrationRegistry::setCurrentAdministration(kLocalAdministration.id, *computer.defaults);
    model = computer.makeModel();
    run(model->bootstrap());
    // Held only after start-up in the local books has finished, so the hang is first met on
    // switching.
    HeldQueue hung(*model, folder);

    auto there = launch(model->switchTo(kStudioAdministration));
    ASSERT_TRUE(settle([&] { return *there; }));
    EXPECT_EQ(model->administration(), kStudioAdministration);
    EXPECT_EQ(statusText(), QStringLiteral("Switched to Studio."));

    // The share is still held, so leaving may not wait for what switching to the studio began
    // there.
    auto back = launch(model->switchTo(kLocalAdministration));
    ASSERT_TRUE(settle([&] { return *back; }));
    EXPECT_EQ(model->administration(), kLocalAdministration);
    EXPECT_EQ(statusText(), QStringLiteral("Switched to Local."));
}

} // namespace

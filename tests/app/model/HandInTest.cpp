/*
 * Hands in tracked sessions as timesheets and checks three results: the sheets in the studio
 * folder, the marks in the store and the messages of the model. A test builds a Computer on a
 * virtual clock, turns it into a studio member, saves finished sessions, moves the clock on, and
 * then hands in by hand or by an automatic pass. A hand-in by hand covers the period on screen, so
 * the period and its sessions have to be set first; a pass needs neither. Sheets are read back
 * from a temporary folder that stands for the shared one. Tests of the repeating pass use a
 * derived fixture that drives the loop by advancing the clock one interval at a time.
 */
#include "ModelHarness.h"

#include "AdministrationRegistry.h"
#include "common/Records.h"
#include "report/StudioHours.h"
#include "support/Calendar.h"
#include "support/Uuid.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetContent.h"
#include "sync/TimesheetFolder.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <future>
#include <sys/stat.h>
#include <utime.h>

using namespace vok;
using namespace vok::testing;
using ::testing::UnorderedElementsAre;
using vok::test::ids;

namespace {

class HandInTest : public ::testing::Test {
protected:
    // Jobs of an earlier test's models still hold that test's time, and its end resets the
    // process clock: let them finish before this test pins its own, and again at its end.
    struct Settled {
        // Runs while the fixture is being constructed, ahead of the members declared below it,
        // because members are initialised in order of declaration. Moving it under the clock would
        // create the new clock before the old jobs have ended.
        Settled() { VirtualTime::drain(); }
    } settled;
    // Stands still until a test advances it, so a time noted by the model can be compared with
    // now() for exact equality. It starts on Wednesday 4 March 2026.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    QTemporaryDir studio;

    // Google Test calls this after the test body has returned, so models local to the body are
    // already gone, while the clock and the studio folder still exist for the jobs that finish
    // here.
    void TearDown() override { VirtualTime::drain(); }

    // A computer of the studio: a shareable administration handing in to the studio folder.
    std::unique_ptr<AppModel> member(Computer& computer, const QString& person) {
        // The list of administrations and the current one are written to the defaults before
        // makeModel(), so the model opens as a member of the studio. A model made without these
        // two steps runs in the built-in administration, which hands nothing in.
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("studio"),
                                                         *computer.defaults);
        auto model = computer.makeModel();
        // The machine name serves as the person's name: it decides the folder the sheets go to,
        // with "Ann Lee" becoming Ann-Lee.
        model->settings()->setMachineName(person);
        model->settings()->setSharedFolderPath(studio.path());
        model->settings()->setSharedSyncEnabled(true);
        return model;
    }

    // A finished session, saved now; the store stamps it with the current time.
    static TimeEntry track(AppModel& model, Instant start, double seconds,
                           const QString& note = {}) {
        const TimeEntry entry{.id = newUuidString(),
                              .machineName = QStringLiteral("desk"),
                              .startedAt = start,
                              .endedAt = start + seconds,
                              .projectSerial = QStringLiteral("P-100"),
                              .projectName = QStringLiteral("Harbour"),
                              .clientName = QStringLiteral("Acme"),
                              .note = note,
                              .createdAt = start,
                              .updatedAt = start};
        model.store()->save(entry);
        // Reads the session back instead of returning the local copy, whose updatedAt is still the
        // start time and not the stamp of the store. The dereference relies on the save having
        // succeeded.
        return *model.store()->entry(entry.id);
    }

    // The sessions of the shown period, as the history refresh would keep them.
    static void showPeriod(AppModel& model, const TimesheetPeriod& period) {
        // The sessions are a snapshot taken now: one tracked later is not in it until this is
        // called again. The upper bound is the start of the next period and not period.end(),
        // since a session may still begin within the second that follows end().
        model.setPeriod(period);
        model.setPeriodEntries(model.store()->entries(period.start, period.offset(1).start));
    }

    // A sheet's text without its last column, which tells whether each row had been handed in
    // when the sheet was written.
    static std::string withoutHandInColumn(const QString& csv) {
        QStringList lines = csv.split(u'\n');
        // Cuts each line at its last comma, so "a,b,c" becomes "a,b". A line without a comma, such
        // as the empty one after a final newline, gives -1, which the maximum turns into 0,
        // leaving an empty line.
        for (QString& line : lines)
            line.truncate(std::max(qsizetype(0), line.lastIndexOf(u',')));
        return lines.join(u'\n').toStdString();
    }

    // Builds the path from the name and id the model has at the moment of the call, so after a
    // change of name it leads to the new folder. The file need not exist, which lets tests check
    // for its absence or put an obstacle there.
    QString sheetOf(AppModel& model, const TimesheetPeriod& period) const {
        return Timesheet::file(TimesheetFolder::existingFolder(studio.path(),
                                                               model.settings()->machineName(),
                                                               model.settings()->machineId()),
                               period);
    }

    // A sheet that yields no ids at all, for instance because there is no file, becomes an empty
    // set. An empty result therefore does not prove that a sheet exists; tests that care ask
    // QFile::exists.
    static QSet<QString> idsIn(const QString& sheet) {
        return TimesheetFolder::sessionIds(sheet).value_or(QSet<QString>());
    }

    // Worked out from the clock at each call, so the same expression names another week once a
    // test has advanced past Sunday. Tests that need a fixed week keep the period in a variable.
    TimesheetPeriod week() const {
        return TimesheetPeriod(TimesheetPeriod::Kind::week, time->now(),
                               TimesheetPeriod::calendar());
    }
    TimesheetPeriod month() const {
        return TimesheetPeriod(TimesheetPeriod::Kind::month, time->now(),
                               TimesheetPeriod::calendar());
    }
};

TEST_F(HandInTest, EachComputerHandsInToItsOwnPersonFolderAndTheStudioReadsThemAll) {
    Computer annsComputer(time), bosComputer(time);
    auto ann = member(annsComputer, QStringLiteral("Ann Lee"));
    auto bo = member(bosComputer, QStringLiteral("Bo Ng"));
    // Both sessions lie wholly in the past: Ann's ran from 120 to 90 minutes ago, Bo's from 60 to
    // 15 minutes ago. Bo's 2700 seconds are the 0.75 hours his message must name.
    const TimeEntry annsSession = track(*ann, time->now() - 7200, 1800);
    const TimeEntry bosSession = track(*bo, time->now() - 3600, 2700);
    // Sets the time of the hand-in apart from the time the store stamped on the sessions, so the
    // check of lastAutoUploadAt cannot be met by an earlier moment.
    time->advance(60);

    run(ann->autoUploadNow());
    // Only Bo needs a shown period, because he hands in by hand; Ann's pass picks its periods
    // itself.
    showPeriod(*bo, week());
    run(bo->uploadTimesheet());

    EXPECT_EQ(ann->lastAutoUploadAt(), time->now());
    EXPECT_EQ(ann->autoUploadError(), std::nullopt);
    ASSERT_TRUE(bo->status());
    EXPECT_EQ(bo->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(bo->status()->text,
              QStringLiteral("Uploaded ") + week().title() + QStringLiteral(": 0.75 hours."));

    const QString annsSheet = sheetOf(*ann, week());
    const QString bosSheet = sheetOf(*bo, week());
    EXPECT_THAT(annsSheet.toStdString(), ::testing::HasSubstr("/Ann-Lee/"));
    EXPECT_THAT(bosSheet.toStdString(), ::testing::HasSubstr("/Bo-Ng/"));
    EXPECT_EQ(idsIn(annsSheet), QSet<QString>{annsSession.id});
    EXPECT_EQ(idsIn(bosSheet), QSet<QString>{bosSession.id});
    // The automatic pass also hands in the month; the one by hand only the shown week.
    EXPECT_EQ(idsIn(sheetOf(*ann, month())), QSet<QString>{annsSession.id});
    EXPECT_FALSE(QFile::exists(sheetOf(*bo, month())));
    EXPECT_TRUE(ann->store()->entriesNeedingUpload().isEmpty());
    EXPECT_TRUE(bo->store()->entriesNeedingUpload().isEmpty());

    // Reads the folder as the studio does, across all people at once, and so also proves that the
    // person's name can be got back from what was written: "Ann Lee" with its space, not the
    // folder name.
    const StudioHours::Snapshot snapshot = StudioHours::read(studio.path(), week());
    QStringList people;
    for (const StudioHours::Record& record : snapshot.records)
        people << record.person + QStringLiteral(": ") + record.id;
    EXPECT_THAT(people, UnorderedElementsAre(QStringLiteral("Ann Lee: ") + annsSession.id,
                                             QStringLiteral("Bo Ng: ") + bosSession.id));
    EXPECT_TRUE(snapshot.unreadable.isEmpty());
}

TEST_F(HandInTest, ASessionBegunInTheLastSecondOfAWeekThatEndsAMonthReachesBothSheets) {
    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann Lee"));
    // Sunday 31 May 2026 ends both its week and its month.
    const Calendar calendar = TimesheetPeriod::calendar();
    // Noon keeps the moment well away from both edges of the day, so the week and month built from
    // it are certain to be those holding the 31st.
    const Instant lastSunday = calendar.instant(QDate(2026, 5, 31), QTime(12, 0));
    const TimesheetPeriod week(TimesheetPeriod::Kind::week, lastSunday, calendar);
    const TimesheetPeriod month(TimesheetPeriod::Kind::month, lastSunday, calendar);
    // The test rests on this: only when both periods end at the same moment can a single session
    // fall in the last second of each.
    ASSERT_EQ(week.end(), month.end());
    // Moves to noon on Wednesday 3 June, when both periods are over. The pass then has to reach
    // back to them because of the session that needs handing in, not because they are current.
    time->advance(calendar.addingDays(lastSunday, 3) - time->now());

    // end() marks the beginning of the last second, so half a second later still belongs to the
    // period. The session runs ten minutes into June, yet counts where it began, and the last
    // check makes sure the following week does not list it too.
    const TimeEntry lastSecond = track(*model, week.end() + 0.5, 600);
    time->advance(60);
    run(model->autoUploadNow());

    EXPECT_EQ(idsIn(sheetOf(*model, week)), QSet<QString>{lastSecond.id});
    EXPECT_EQ(idsIn(sheetOf(*model, month)), QSet<QString>{lastSecond.id});
    EXPECT_TRUE(model->store()->entriesNeedingUpload().isEmpty());
    EXPECT_FALSE(idsIn(sheetOf(*model, week.offset(1))).contains(lastSecond.id));
}

TEST_F(HandInTest, ASessionEditedWhileItsSheetIsWrittenStaysInNeedOfHandIn) {
    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann Lee"));
    const TimeEntry edited = track(*model, time->now() - 7200, 1800, QStringLiteral("draft"));
    const TimeEntry untouched = track(*model, time->now() - 3600, 900);
    time->advance(60);

    // Another connection to the books edits the session between the write and the mark.
    const QString database = model->store()->filePath();
    // Counts the calls of the hook. Exactly one is expected, since a hand-in by hand here writes a
    // single sheet.
    std::atomic<int> probes = 0;
    // The hook runs once the sheet is on disk but before its sessions are marked. Only the first
    // call edits, as a further edit would put the session in need of hand-in again. It captures
    // locals by reference, so it is taken off the model before the second hand-in.
    model->setAfterTimesheetWritten([&] {
        if (probes++ > 0)
            return;
        // A store of its own on the same database file makes the edit without the model's store
        // taking part, so the mark has to be decided by what the database holds and not by what
        // the model remembers.
        EntryStore other(database);
        TimeEntry changed = *other.entry(edited.id);
        changed.note = QStringLiteral("final");
        other.save(changed);
    });
    showPeriod(*model, week());
    run(model->uploadTimesheet());

    ASSERT_EQ(probes, 1);
    EXPECT_EQ(ids(model->store()->entriesNeedingUpload()), QStringList{edited.id});
    // The mark is decided session by session: an edit to one does not hold back the others in the
    // same sheet. The check after it makes sure that marking did not write the old note back over
    // the edit.
    EXPECT_TRUE(model->store()->entry(untouched.id)->uploadedAt);
    EXPECT_EQ(model->store()->entry(edited.id)->note, QStringLiteral("final"));

    // The next write carries the edit and marks it.
    model->setAfterTimesheetWritten({});
    time->advance(60);
    run(model->autoUploadNow());
    EXPECT_TRUE(model->store()->entriesNeedingUpload().isEmpty());
    QFile sheet(sheetOf(*model, week()));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // Looks in the text of the sheet itself, because an empty list of sessions to hand in would
    // also result from marking the edit without writing it.
    EXPECT_THAT(QString::fromUtf8(sheet.readAll()).toStdString(), ::testing::HasSubstr("final"));
}

class HandInLoopTest : public HandInTest {
protected:
    // Built on the clock of the base class, which is complete before these members are
    // initialised. The computer is declared ahead of the model that uses it, so it is also
    // destroyed after it.
    Computer computer{time};
    std::unique_ptr<AppModel> model = member(computer, QStringLiteral("Ann Lee"));

    void TearDown() override {
        // Here the model is a member and would outlive TearDown. It is destroyed first, so that
        // the drain in the base class comes after the end of the model and its loop.
        model.reset();
        HandInTest::TearDown();
    }

    // Lets the loop's next pass fall due and waits until it has finished.
    bool nextPass() {
        // The pass ends with work after its time is set: wait until the loop sleeps again.
        if (!settle([&] { return time->pendingSleeps() == 1; }))
            return false;
        // Needs a loop already started and asleep. Advancing before it sleeps could let the step
        // pass unnoticed, and the next sleep would then count from the later time.
        time->advance(AppModel::autoUploadSeconds);
        // A pass notes its time only when it succeeds, so a failing one makes this return false
        // once settle gives up, as does a loop that has stopped.
        return settle([&] { return model->lastAutoUploadAt() == time->now(); });
    }

    // Dates a file back so that a rewrite shows.
    static void ageFile(const QString& path) {
        // Writing the file again would give it a present-day time, so finding exactly this number
        // later means it was left alone. A failing ASSERT leaves only this helper, not the test
        // that called it.
        const utimbuf old{.actime = 1'000'000'000, .modtime = 1'000'000'000};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &old), 0);
    }
    static qint64 modified(const QString& path) {
        return QFileInfo(path).lastModified().toSecsSinceEpoch();
    }
};

TEST_F(HandInLoopTest, PassesEveryTenMinutesAndLooksForMissingSheetsOnceAnHour) {
    // An old session handed in long ago, whose sheet is not in the folder.
    const TimesheetPeriod oldWeek = week().offset(-10);
    const TimeEntry old = track(*model, oldWeek.start + 86400, 3600);
    // Marks the session straight in the store, an hour after its end, without writing a sheet.
    // That leaves the books saying it was handed in while the folder holds nothing for that week.
    model->store()->markUploaded({old.id}, old.startedAt + 7200);
    time->advance(60);

    model->startAutoUpload();
    ASSERT_TRUE(settle([&] { return model->lastAutoUploadAt() == time->now(); }));
    // The first pass after launch writes the missing sheet, and the current week and month.
    EXPECT_EQ(idsIn(sheetOf(*model, oldWeek)), QSet<QString>{old.id});
    EXPECT_TRUE(QFile::exists(sheetOf(*model, week())));
    EXPECT_TRUE(QFile::exists(sheetOf(*model, month())));
    // The pass ends with work after its time is set; then the loop sleeps again, once.
    EXPECT_TRUE(settle([&] { return time->pendingSleeps() == 1; }));

    // Ten minutes on, a new session goes up; a missing sheet waits for the hourly listing.
    const TimeEntry fresh = track(*model, time->now() - 1200, 600);
    // The first pass has just listed the folder, so the next listing is an hour away. Removing the
    // sheet now starts the wait the following passes measure.
    ASSERT_TRUE(QFile::remove(sheetOf(*model, oldWeek)));
    ASSERT_TRUE(nextPass());
    EXPECT_EQ(idsIn(sheetOf(*model, week())), QSet<QString>{fresh.id});
    EXPECT_FALSE(QFile::exists(sheetOf(*model, oldWeek)));

    // Once the sheet shows the session handed in, unchanged text is not written again.
    ASSERT_TRUE(nextPass());
    ageFile(sheetOf(*model, week()));
    // Passes 3, 4 and 5 fall 30, 40 and 50 minutes after the first, the two calls above having
    // been the ones at 10 and 20. The call after the loop reaches 60 minutes, when the folder is
    // listed again.
    for (int pass = 3; pass < 6; ++pass)
        ASSERT_TRUE(nextPass()) << pass;
    EXPECT_FALSE(QFile::exists(sheetOf(*model, oldWeek)));
    EXPECT_EQ(modified(sheetOf(*model, week())), 1'000'000'000);

    // An hour after the first listing the missing sheet is found and written again.
    ASSERT_TRUE(nextPass());
    EXPECT_EQ(idsIn(sheetOf(*model, oldWeek)), QSet<QString>{old.id});
    EXPECT_EQ(modified(sheetOf(*model, week())), 1'000'000'000);
    EXPECT_TRUE(settle([&] { return time->pendingSleeps() == 1; }));
}

TEST_F(HandInLoopTest, TurningAutomaticHandInOffStopsTheLoopAndClearsItsError) {
    model->startAutoUpload();
    ASSERT_TRUE(settle([&] { return model->lastAutoUploadAt() == time->now(); }));
    const std::optional<Instant> lastPass = model->lastAutoUploadAt();
    // Put there by hand, since the pass before it succeeded and left no error whose clearing could
    // be seen.
    model->setAutoUploadError(QStringLiteral("The folder is gone."));

    // Changing the setting is followed by a call to startAutoUpload(), which with hand-in off ends
    // the running loop instead of starting one. The sleep must be gone as soon as it returns, as
    // the check below does not wait.
    model->settings()->setAutoUploadEnabled(false);
    model->startAutoUpload();
    EXPECT_EQ(model->autoUploadError(), std::nullopt);
    EXPECT_EQ(time->pendingSleeps(), 0);
    // Three intervals go by, and then a pass is asked for directly. Neither may move the time of
    // the last pass, so the setting holds for the single pass as well as for the loop.
    time->advance(AppModel::autoUploadSeconds * 3);
    run(model->autoUploadNow());
    EXPECT_EQ(model->lastAutoUploadAt(), lastPass);
}

TEST_F(HandInLoopTest, AFailingSheetEndsThePassAndKeepsWhatWasWritten) {
    // With no sessions yet, this pass still writes the current week and month. It supplies the
    // month's sheet that is removed below and the time that must survive the failure.
    run(model->autoUploadNow());
    const std::optional<Instant> goodPass = model->lastAutoUploadAt();
    ASSERT_TRUE(goodPass);
    // Something that cannot be replaced sits where the month's sheet goes.
    const QString monthSheet = sheetOf(*model, month());
    ASSERT_TRUE(QFile::remove(monthSheet));
    // A file cannot be renamed onto a directory, and the subdirectory inside keeps it from being
    // removed as an empty one.
    ASSERT_TRUE(QDir().mkpath(monthSheet + QStringLiteral("/in-the-way")));
    const TimeEntry session = track(*model, time->now() - 3600, 1800);
    time->advance(60);

    run(model->autoUploadNow());

    // The time of the last pass stays that of the good one, although the week's sheet was written
    // in the failing pass. It tells when a pass last went through whole.
    EXPECT_EQ(model->lastAutoUploadAt(), goodPass);
    ASSERT_TRUE(model->autoUploadError());
    EXPECT_THAT(model->autoUploadError()->toStdString(), ::testing::HasSubstr("Could not replace"));
    // The failed write took its temporary file with it.
    EXPECT_FALSE(QFileInfo::exists(monthSheet + QStringLiteral(".tmp")));
    EXPECT_EQ(idsIn(sheetOf(*model, week())), QSet<QString>{session.id});
    // The week's mark stays; the month lists the session again at the next pass.
    EXPECT_TRUE(model->store()->entry(session.id)->uploadedAt);
}

TEST_F(HandInTest, WithoutHandInSetUpNothingRunsAndNothingIsSaid) {
    struct Case {
        const char* name;
        bool localOnly;
        bool sharing;
        bool folder;
        bool automatic;
    };
    // Each row takes away one condition and leaves the rest in place. In the first, sharing,
    // folder and automatic hand-in are all on, so only the administration can be what stops it;
    // that model is made without member().
    const Case cases[] = {
        {"the built-in administration", true, true, true, true},
        {"sharing off", false, false, true, true},
        {"no studio folder", false, true, false, true},
        {"automatic hand-in off", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Computer computer(time);
        auto model = c.localOnly ? computer.makeModel() : member(computer, QStringLiteral("Ann"));
        model->settings()->setSharedSyncEnabled(c.sharing);
        model->settings()->setSharedFolderPath(c.folder ? studio.path() : QString());
        model->settings()->setAutoUploadEnabled(c.automatic);
        track(*model, time->now() - 3600, 600);
        // Counting starts after the settings have been changed and the session saved, so only what
        // the hand-in itself says is counted.
        auto statuses = countSignal(*model, &AppModel::statusChanged);

        // Tries both ways in: starting the loop, which must leave no sleep behind, and asking for
        // one pass directly.
        model->startAutoUpload();
        run(model->autoUploadNow());

        EXPECT_EQ(time->pendingSleeps(), 0);
        EXPECT_EQ(model->lastAutoUploadAt(), std::nullopt);
        EXPECT_EQ(model->autoUploadError(), std::nullopt);
        EXPECT_EQ(*statuses, 0);
        // The session is still waiting, so doing nothing did not quietly mark it as handed in.
        EXPECT_EQ(model->store()->entriesNeedingUpload().size(), 1);
    }
    // Checked once after the loop, because the cases share one studio folder: had any of them
    // written a sheet, the hours folder would be there.
    EXPECT_FALSE(QDir(Timesheet::root(studio.path())).exists());
}

TEST_F(HandInTest, HandingInByHandSaysWhatHappened) {
    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann Lee"));
    model->settings()->setAutoUploadEnabled(false);
    const TimesheetPeriod shown = week();

    // A running session alone: nothing to hand in.
    TimeEntry running{.id = newUuidString(), .startedAt = time->now() - 60};
    // Without endedAt the session is still running. It is in the shown period but does not count
    // as something to hand in, so the message is the one for an empty period.
    model->store()->save(running);
    showPeriod(*model, shown);
    run(model->uploadTimesheet());
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Nothing tracked in ") + shown.title() + QStringLiteral("."));

    track(*model, time->now() - 7200, 5400);
    // The period has not changed, but its sessions were read before this one was saved, so they
    // are read again. Its 5400 seconds are the 1.50 hours named below.
    showPeriod(*model, shown);
    model->settings()->setSharedSyncEnabled(false);
    run(model->uploadTimesheet());
    EXPECT_EQ(model->status()->text, QStringLiteral("Set up the studio folder first."));
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);

    model->settings()->setSharedSyncEnabled(true);
    auto uploading = countSignal(*model, &AppModel::isUploadingChanged);
    run(model->uploadTimesheet());
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Uploaded ") + shown.title() + QStringLiteral(": 1.50 hours."));
    // One change when the hand-in begins and one when it ends.
    EXPECT_EQ(*uploading, 2);
    EXPECT_FALSE(model->isUploading());

    // A new name moves the person folder; the message says where the sheets came from.
    model->settings()->setMachineName(QStringLiteral("Ann Lee-Smith"));
    // The sessions were already handed in and are unchanged, yet a hand-in by hand goes ahead and
    // reports the same hours. It is this hand-in, not the change of name, that moves the folder.
    run(model->uploadTimesheet());
    EXPECT_EQ(model->status()->text, QStringLiteral("Uploaded ") + shown.title() +
                                         QStringLiteral(": 1.50 hours. Your earlier timesheets "
                                                        "moved from “Ann-Lee”."));
    EXPECT_TRUE(QFile::exists(sheetOf(*model, shown)));

    // A sheet that cannot be put in place is reported as a failure.
    const QString sheet = sheetOf(*model, shown);
    ASSERT_TRUE(QFile::remove(sheet));
    ASSERT_TRUE(QDir().mkpath(sheet + QStringLiteral("/in-the-way")));
    run(model->uploadTimesheet());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    // The flag has to fall after a failure too, or the model would appear to be uploading for
    // good.
    EXPECT_FALSE(model->isUploading());
}

TEST_F(HandInTest, AHandInThatEndsAfterASwitchSaysNothingInTheOtherBooks) {
    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann Lee"));
    model->settings()->setAutoUploadEnabled(false);
    const Administration local{
        .id = QStringLiteral("default"), .name = QStringLiteral("Local"), .keepsLocal = true};
    model->addAdministration(local);
    track(*model, time->now() - 7200, 5400);
    showPeriod(*model, week());

    // The studio folder's queue is busy, so the hand-in waits behind it.
    std::promise<void> gate;
    // The job needs a future it can copy and wait on through a const capture; a plain std::future
    // can only be moved.
    std::shared_future<void> opened = gate.get_future().share();
    auto hold = [opened] { opened.wait(); };
    // Has to be queued before the hand-in, which then waits on the same queue until the gate
    // opens. This fixes the order of events without any sleeping.
    auto holder = model->studioQueue(studio.path())->run(hold);
    auto upload = model->uploadTimesheet();
    ASSERT_TRUE(model->isUploading());

    // Must finish while the queue is still blocked. If switching waited for the hand-in, the test
    // would hang here, as the gate is opened only afterwards.
    run(model->switchTo(local));
    EXPECT_FALSE(model->isUploading()) << "the other books hand nothing in";
    // Comes before waiting for the two jobs, since neither can end while the gate is closed. The
    // hand-in then finishes in books that are no longer shown, and the message of the switch must
    // still stand.
    gate.set_value();
    run(std::move(holder));
    run(std::move(upload));

    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Switched to Local."));
    EXPECT_FALSE(model->isUploading());
}

TEST_F(HandInTest, EverySheetHoldsTheSessionsOfItsPeriodWhateverTheOrderOfHandIns) {
    using Kind = TimesheetPeriod::Kind;
    // The two block steps put a directory in the way and take it away again; the others act on the
    // model.
    enum class Do { track, byHand, pass, blockMonth, unblockMonth };
    // At a moment of local time: track two hours ending then, hand in by hand the week or
    // the month holding it, run the automatic pass, or put something in the way of the
    // month's sheet being replaced.
    struct Step {
        // Month, day and hour are local time in 2026. The kind matters only to a hand-in by hand;
        // other steps ignore it.
        int month;
        int day;
        int hour;
        Do what;
        Kind kind = Kind::week;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // The 31st of March 2026 is a Tuesday, so its week runs from 30 March to 5 April and spans two
    // months. In the first case the session ending at 17:00 is missing from the month's sheet
    // written at noon. Handing in that week on 2 April marks it, and unless the March sheet is
    // written again as well, the session would never be listed there.
    const Case cases[] = {
        {"the month by hand, then its last week by hand after the month's end",
         {{3, 31, 11, Do::track},
          {3, 31, 12, Do::byHand, Kind::month},
          {3, 31, 17, Do::track},
          {4, 2, 10, Do::byHand, Kind::week}}},
        {"the month by hand, then a week inside it by hand",
         {{3, 10, 12, Do::track},
          {3, 11, 12, Do::byHand, Kind::month},
          {3, 12, 17, Do::track},
          {3, 13, 10, Do::byHand, Kind::week}}},
        {"a week by hand, then its month by hand",
         {{3, 10, 12, Do::track},
          {3, 11, 12, Do::byHand, Kind::week},
          {3, 12, 17, Do::track},
          {3, 13, 10, Do::byHand, Kind::month}}},
        {"the automatic pass, then the week by hand after the month's end",
         {{3, 31, 11, Do::track},
          {3, 31, 12, Do::pass},
          {3, 31, 17, Do::track},
          {4, 2, 10, Do::byHand, Kind::week}}},
        {"a pass that could not replace the month, then a pass after the month's end",
         {{3, 31, 11, Do::track},
          {3, 31, 12, Do::pass},
          {3, 31, 17, Do::track},
          {3, 31, 17, Do::blockMonth},
          {3, 31, 18, Do::pass},
          {3, 31, 18, Do::unblockMonth},
          {4, 2, 10, Do::pass}}},
        {"a week by hand, then the automatic pass",
         {{3, 10, 12, Do::track},
          {3, 11, 12, Do::byHand, Kind::week},
          {3, 12, 17, Do::track},
          {3, 13, 10, Do::pass}}},
    };
    const Calendar calendar = TimesheetPeriod::calendar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again on 4 March with a clock and a folder of its own. The steps lie in
        // the past for a clock that an earlier case has moved to April, and sheets left by one
        // case would be checked against the books of another.
        const auto caseTime = std::make_shared<VirtualTime>(kWednesdayMorning);
        QTemporaryDir caseStudio;
        Computer computer(caseTime);
        auto model = member(computer, QStringLiteral("Ann Lee"));
        model->settings()->setSharedFolderPath(caseStudio.path());
        const auto personFolder = [&]() -> QString {
            return TimesheetFolder::existingFolder(caseStudio.path(), QStringLiteral("Ann Lee"),
                                                   model->settings()->machineId());
        };
        // The obstacle takes the path of the temporary file, not of the sheet, so the month's
        // earlier sheet stays in place while it cannot be replaced. The month comes from the
        // clock, so blocking and unblocking have to happen in the same month to meet the same
        // path.
        const auto inTheWay = [&]() -> QString {
            const TimesheetPeriod month(Kind::month, caseTime->now(), calendar);
            return Timesheet::file(personFolder(), month) + QStringLiteral(".tmp");
        };
        QSet<QString> handedIn;
        for (const Step& step : c.steps) {
            // Goes forward by the difference to the step's time, so the steps of a case must be in
            // order of time. Two steps at the same hour advance by zero.
            caseTime->advance(localTime(2026, step.month, step.day, step.hour) - caseTime->now());
            switch (step.what) {
            case Do::track:
                track(*model, caseTime->now() - 7200, 7200);
                break;
            case Do::byHand: {
                const TimesheetPeriod period(step.kind, caseTime->now(), calendar);
                showPeriod(*model, period);
                run(model->uploadTimesheet());
                ASSERT_EQ(model->status()->kind, StatusMessage::Kind::success)
                    << model->status()->text.toStdString();
                // Noted only for hand-ins by hand, whose sheets must be found at the end. For
                // cases made of passes the set stays empty.
                handedIn << period.id();
                break;
            }
            case Do::pass:
                run(model->autoUploadNow());
                break;
            case Do::blockMonth:
                ASSERT_TRUE(QDir().mkpath(inTheWay() + QStringLiteral("/in-the-way")));
                break;
            case Do::unblockMonth:
                ASSERT_TRUE(QDir(inTheWay()).removeRecursively());
                break;
            }
        }
        // A blocked pass leaves an error behind, so for that case this shows that the later pass
        // went through and cleared it.
        EXPECT_EQ(model->autoUploadError(), std::nullopt);

        // Every sheet in the person's folder lists exactly what the books hold for its period.
        QSet<QString> sheets;
        // Goes by what lies in the folder, not by a list of expected sheets, so a sheet written
        // for an unexpected period is checked as well.
        QDirIterator files(personFolder(), {QStringLiteral("*.csv")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            const std::optional<TimesheetPeriod> period =
                TimesheetPeriod::fromFileName(QFileInfo(file).fileName(), calendar);
            ASSERT_TRUE(period) << file.toStdString();
            sheets << period->id();
            QList<TimeEntry> sessions;
            // Running sessions are left out, as a sheet holds finished ones only.
            for (const TimeEntry& entry :
                 model->store()->entries(period->start, period->offset(1).start))
                if (!entry.isOpen())
                    sessions << entry;
            QFile sheet(file);
            ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
            // The expected text comes from the same Timesheet class, so this compares which
            // sessions are listed and with what details, not the format. The last column is
            // dropped because a session may have been marked after its sheet was written.
            EXPECT_EQ(
                withoutHandInColumn(QString::fromUtf8(sheet.readAll())),
                withoutHandInColumn(Timesheet(*period, QStringLiteral("Ann Lee"), sessions).csv()))
                << period->id().toStdString();
        }
        EXPECT_TRUE(sheets.contains(handedIn)) << sheets.size();
        // At least a week and a month, even where a case hands in only one of them by hand: the
        // other has to be brought along.
        EXPECT_GE(sheets.size(), 2);
        EXPECT_TRUE(model->store()->entriesNeedingUpload().isEmpty());
    }
}

TEST_F(HandInTest, TheStateOfTheShownPeriod) {
    const Instant handedIn = time->now() - 600;
    const auto session = [&](double hoursAgo, bool open, std::optional<Instant> uploadedAt,
                             Instant updatedAt) {
        const Instant start = time->now() - hoursAgo * 3600;
        return TimeEntry{.id = newUuidString(),
                         .startedAt = start,
                         .endedAt = open ? std::nullopt : std::optional<Instant>(start + 600),
                         .note = QStringLiteral("drawings"),
                         .uploadedAt = uploadedAt,
                         .updatedAt = updatedAt};
    };
    const TimeEntry runningOne = session(1, true, std::nullopt, handedIn);
    const TimeEntry handedInOne = session(3, false, handedIn, handedIn);
    const TimeEntry asHandedIn = session(4, false, handedIn, handedIn);
    // Keeps the id of asHandedIn, so the sheet and the books hold the same session with a
    // different note. That makes it one changed session, not one added and one gone.
    TimeEntry editedAfter = asHandedIn;
    editedAfter.note = QStringLiteral("drawings, final");
    editedAfter.updatedAt = handedIn + 60;
    const TimeEntry neverSent = session(5, false, std::nullopt, handedIn - 60);
    // Differs from neverSent only in its mark, to show that a sheet written just before the
    // marking still counts as up to date.
    TimeEntry sentSince = neverSent;
    sentSince.uploadedAt = handedIn;
    const TimeEntry leftSince = session(6, false, handedIn, handedIn);
    // What the sheet in the folder lists: none when there is no file, or when it cannot be
    // read as a sheet.
    const auto sheet = [&](const QList<TimeEntry>& entries) {
        return std::optional(TimesheetContent(Timesheet(week(), QStringLiteral("Ann"), entries)));
    };

    struct Case {
        const char* name;
        QList<TimeEntry> entries;
        bool folder;
        std::optional<Instant> fileDate;
        std::optional<TimesheetContent> file;
        UploadState expected;
        bool looked = false; // the look at the sheet has landed
    };
    // Counts follow the finished sessions and the sheet together. With three sessions and one note
    // edited the answer is 1; a session missing from the sheet and one listed there but gone from
    // the books count 1 each; a running one adds nothing. An unread sheet and a missing one look
    // alike but for the looked flag, which turns "unread" into "nothing tracked".
    const Case cases[] = {
        {"no session, the sheet not read yet", {}, true, {}, {}, UploadState::unread()},
        {"only a running session, the sheet not read yet",
         {runningOne},
         true,
         {},
         {},
         UploadState::unread()},
        {"no session, no sheet found", {}, true, {}, {}, UploadState::nothingTracked(), true},
        {"no session, no studio folder", {}, false, {}, {}, UploadState::nothingTracked()},
        {"only a running session, with a file",
         {runningOne},
         true,
         handedIn,
         sheet({}),
         UploadState::nothingTracked()},
        {"no studio folder", {handedInOne}, false, handedIn, {}, UploadState::noSharedFolder()},
        {"the file was removed",
         {handedInOne, handedInOne},
         true,
         std::nullopt,
         {},
         UploadState::neverUploaded(2)},
        {"one of three edited after",
         {handedInOne, editedAfter, leftSince},
         true,
         handedIn,
         sheet({handedInOne, asHandedIn, leftSince}),
         UploadState::changedSince(handedIn, 1)},
        {"one never sent, a running one aside",
         {neverSent, handedInOne, runningOne},
         true,
         handedIn,
         sheet({handedInOne}),
         UploadState::changedSince(handedIn, 1)},
        {"all handed in",
         {handedInOne, runningOne},
         true,
         handedIn,
         sheet({handedInOne}),
         UploadState::upToDate(handedIn)},
        {"only the hand-in marks differ from the file",
         {sentSince},
         true,
         handedIn,
         sheet({neverSent}),
         UploadState::upToDate(handedIn)},
        {"a session left the period after the hand-in",
         {handedInOne},
         true,
         handedIn,
         sheet({handedInOne, leftSince}),
         UploadState::changedSince(handedIn, 1)},
        {"every session left the period",
         {runningOne},
         true,
         handedIn,
         sheet({leftSince}),
         UploadState::changedSince(handedIn, 1)},
        {"a file that is no sheet",
         {handedInOne},
         true,
         handedIn,
         std::nullopt,
         UploadState::unreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Computer computer(time);
        auto model = member(computer, QStringLiteral("Ann"));
        model->settings()->setSharedFolderPath(c.folder ? studio.path() : QString());
        // The setters supply what a refresh would have found, so each state is judged from the
        // table alone, without a real sheet in the folder.
        model->setPeriodEntries(c.entries);
        model->setUploadedContent(c.file);
        model->setUploadedAt(c.fileDate);
        model->setSheetLooked(c.looked);
        EXPECT_EQ(model->uploadState(), c.expected);
    }

    Computer local(time);
    auto localModel = local.makeModel();
    // Sharing and a folder are both set, so it is the built-in administration alone that keeps
    // this model from uploading and makes it answer as if there were no folder.
    localModel->settings()->setSharedSyncEnabled(true);
    localModel->settings()->setSharedFolderPath(studio.path());
    localModel->setPeriodEntries({handedInOne});
    EXPECT_FALSE(localModel->canUpload());
    EXPECT_EQ(localModel->uploadState(), UploadState::noSharedFolder());

    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann"));
    // Asked before any period is set, so this is the answer for the one a new model starts with.
    EXPECT_TRUE(model->periodIsUploadedAutomatically());
    model->setPeriod(month());
    EXPECT_FALSE(model->periodIsUploadedAutomatically());
}

TEST_F(HandInTest, CaptionsAndButtonTitles) {
    // Language, region and time zone are fixed, so the expected texts do not depend on the machine
    // running the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QTimeZone utc = QTimeZone::utc();
    const Instant today = time->now() - 3600;
    const QString stamp = UploadState::stamp(today, english, utc);
    ASSERT_TRUE(stamp.startsWith(QStringLiteral("today "))) << stamp.toStdString();
    // Three days before Wednesday 4 March is Sunday 1 March, which is far enough back to be given
    // as a date.
    const QString earlier = UploadState::stamp(time->now() - 3 * 86400, english, utc);
    EXPECT_FALSE(earlier.startsWith(QStringLiteral("today"))) << earlier.toStdString();
    EXPECT_THAT(earlier.toStdString(), ::testing::HasSubstr("Mar 1, 2026"));

    using Kind = TimesheetPeriod::Kind;
    struct Case {
        UploadState state;
        bool automatic;
        Kind kind;
        QString caption;
        QString title;
    };
    // The automatic flag changes the words only where there are sessions to send or all are handed
    // in: "Send now" against "Upload week", "Send again" against "Upload again". In the other four
    // states both values give the same caption, and the title merely names the kind of period.
    // Counts of 1 and 3 cover singular and plural.
    const Case cases[] = {
        {UploadState::neverUploaded(1), true, Kind::month, "1 session · going up shortly",
         "Send now"},
        {UploadState::neverUploaded(3), false, Kind::week, "3 sessions · not uploaded",
         "Upload week"},
        {UploadState::neverUploaded(2), false, Kind::month, "2 sessions · not uploaded",
         "Upload month"},
        {UploadState::upToDate(today), true, Kind::week, "Uploaded " + stamp, "Send again"},
        {UploadState::upToDate(today), false, Kind::month, "Uploaded " + stamp, "Upload again"},
        {UploadState::changedSince(today, 1), false, Kind::week,
         "Uploaded " + stamp + " · 1 changed since", "Upload week"},
        {UploadState::changedSince(today, 4), true, Kind::week,
         "Uploaded " + stamp + " · 4 going up shortly", "Send now"},
        {UploadState::noSharedFolder(), true, Kind::week, "No studio folder", "Upload week"},
        {UploadState::noSharedFolder(), false, Kind::month, "No studio folder", "Upload month"},
        {UploadState::nothingTracked(), true, Kind::month, "Nothing tracked", "Upload month"},
        {UploadState::nothingTracked(), false, Kind::week, "Nothing tracked", "Upload week"},
        {UploadState::unread(), true, Kind::week, "", "Upload week"},
        {UploadState::unread(), false, Kind::month, "", "Upload month"},
        {UploadState::unreadable(), true, Kind::week,
         "Sheet can't be read · move it aside to hand in again", "Upload week"},
        {UploadState::unreadable(), false, Kind::month,
         "Sheet can't be read · move it aside to hand in again", "Upload month"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        const TimesheetPeriod period(c.kind, time->now(), TimesheetPeriod::calendar());
        EXPECT_EQ(c.state.caption(c.automatic, english, utc), c.caption);
        EXPECT_EQ(c.state.buttonTitle(period, c.automatic), c.title);
    }
}

TEST_F(HandInTest, TheSheetsDateAndRevealingItOrItsFolder) {
    Computer computer(time);
    auto model = member(computer, QStringLiteral("Ann Lee"));

    // Neither file nor folder: nothing to date or show.
    EXPECT_EQ(run(model->uploadedFileDate()), std::nullopt);
    EXPECT_EQ(run(model->personalTimesheetFile()), std::nullopt);
    run(model->revealTimesheet());
    run(model->revealTimesheetFolder());
    EXPECT_TRUE(computer.workspace->revealed.empty());

    // The hours folder, while this person has none yet.
    ASSERT_TRUE(QDir().mkpath(Timesheet::root(studio.path())));
    // With no folder for this person yet, the one above it is shown; further down, after a
    // hand-in, the same call shows the person's own.
    run(model->revealTimesheetFolder());
    EXPECT_THAT(computer.workspace->revealed,
                ::testing::ElementsAre(Timesheet::root(studio.path())));

    track(*model, time->now() - 3600, 600);
    showPeriod(*model, week());
    run(model->uploadTimesheet());
    const QString sheet = sheetOf(*model, week());
    EXPECT_EQ(run(model->timesheetFile()), sheet);
    EXPECT_EQ(run(model->personalTimesheetFile()), sheet);
    const std::optional<Instant> date = run(model->uploadedFileDate());
    ASSERT_TRUE(date);
    // The expected value is cut to whole milliseconds and turned into seconds, so the two may
    // differ by a fraction of a millisecond; two are allowed.
    EXPECT_NEAR(*date, QFileInfo(sheet).lastModified().toMSecsSinceEpoch() / 1000.0, 0.002);
    // The history shows it for the period on screen, once the studio folder's queue has read
    // it.
    model->setUploadedAt(std::nullopt);
    // The date was emptied just above, so it can only come from this refresh. The reading may end
    // after the refresh has returned, hence the wait.
    run(model->refreshHistory());
    EXPECT_TRUE(settle([&] { return model->uploadedAt() == date; }));

    // Forgets the hours folder shown earlier, since the check below expects exactly two entries,
    // in the order of the calls.
    computer.workspace->revealed.clear();
    run(model->revealTimesheet());
    run(model->revealTimesheetFolder());
    EXPECT_THAT(computer.workspace->revealed,
                ::testing::ElementsAre(
                    sheet, TimesheetFolder::existingFolder(studio.path(), QStringLiteral("Ann Lee"),
                                                           model->settings()->machineId())));

    // The sheet is still on disk, but without a folder in the settings none of the three look-ups
    // may find it.
    model->settings()->setSharedFolderPath(QString());
    EXPECT_EQ(run(model->timesheetFile()), std::nullopt);
    EXPECT_EQ(run(model->uploadedFileDate()), std::nullopt);
    EXPECT_EQ(run(model->personalTimesheetFile()), std::nullopt);
}

} // namespace

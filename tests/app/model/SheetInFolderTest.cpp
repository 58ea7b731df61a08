// Where a handed-in sheet stands: the studio folder its marks belong to, an emptied period
// whose sheet is not read yet, what stands at a sheet's place, and what killed writes left
// beside it.
#include "SheetDesk.h"

#include "AdministrationRegistry.h"
#include "sync/StudioFiles.h"
#include "sync/TimesheetContent.h"
#include "sync/TimesheetFolder.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace vok;
using namespace vok::testing;

namespace {

using Kind = TimesheetPeriod::Kind;

// Starts a job and says when it ended.
QCoro::Task<> markEnd(QCoro::Task<> task, std::shared_ptr<bool> done) {
    co_await std::move(task);
    *done = true;
}
std::shared_ptr<bool> underWay(QCoro::Task<> task) {
    auto done = std::make_shared<bool>(false);
    QCoro::Task<> running = markEnd(std::move(task), done);
    Q_UNUSED(running);
    return done;
}

// One computer handing in to a studio folder by hand, with a second folder to change to;
// each row of a test starts a new one.
class SheetInFolderTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlier;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    std::unique_ptr<QTemporaryDir> studioDir;
    std::unique_ptr<QTemporaryDir> otherStudioDir;
    std::unique_ptr<Computer> computer;
    std::unique_ptr<AppModel> model;
    QString studio;
    QString otherStudio;

    void SetUp() override { fresh(); }
    void TearDown() override {
        model.reset();
        VirtualTime::drain();
    }

    void fresh() {
        model.reset();
        VirtualTime::drain();
        computer = std::make_unique<Computer>(time);
        studioDir = std::make_unique<QTemporaryDir>();
        otherStudioDir = std::make_unique<QTemporaryDir>();
        studio = studioDir->path();
        otherStudio = otherStudioDir->path();
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")}},
            *computer->defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("studio"),
                                                         *computer->defaults);
        model = computer->makeModel();
        model->settings()->setMachineName(QStringLiteral("Ann Lee"));
        model->settings()->setSharedFolderPath(studio);
        model->settings()->setSharedSyncEnabled(true);
        model->settings()->setAutoUploadEnabled(false);
    }

    // A finished session of an hour, saved now.
    TimeEntry track(Instant start) {
        const TimeEntry entry = anHourOn(start, QStringLiteral("desk"));
        model->store()->save(entry);
        return *model->store()->entry(entry.id);
    }

    TimesheetPeriod lastWeek() const {
        return TimesheetPeriod(Kind::week, time->now() - 7 * 86400, TimesheetPeriod::calendar());
    }
    QString sheetIn(const QString& folder, const TimesheetPeriod& period) const {
        return Timesheet::file(TimesheetFolder::existingFolder(folder,
                                                               model->settings()->machineName(),
                                                               model->settings()->machineId()),
                               period);
    }
    QString sheetOf(const TimesheetPeriod& period) const {
        return sheetIn(model->settings()->sharedFolder().value_or(QString()), period);
    }
    static QSet<QString> idsIn(const QString& sheet) {
        return TimesheetFolder::sessionIds(sheet).value_or(QSet<QString>());
    }

    // History showing the period, with the look at its sheet landed.
    void show(const TimesheetPeriod& period) {
        run(model->showPeriod(period));
        ASSERT_TRUE(settleWorkersAndResults());
    }
    void handIn(const TimesheetPeriod& period) {
        show(period);
        run(model->uploadTimesheet());
        ASSERT_TRUE(model->status());
        ASSERT_EQ(model->status()->kind, StatusMessage::Kind::success)
            << model->status()->text.toStdString();
    }
    QString statusText() const { return model->status() ? model->status()->text : QString(); }
};

// A hand-in waiting on the earlier folder's slow share lands there after another folder was
// chosen: its marks are that folder's, so in the chosen one the week is not handed in, and a
// pass writes its sheet there.
TEST_F(SheetInFolderTest, AHandInThatLandsInTheEarlierFolderHandsNothingInToTheChosenOne) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        fresh();
        model->settings()->setAutoUploadEnabled(automatic);
        const TimesheetPeriod week = lastWeek();
        const TimeEntry session = track(week.start + 86400 + 9 * 3600);
        if (automatic) {
            // The loop's first pass looks for missing sheets; the next does not for an hour.
            model->startAutoUpload();
            ASSERT_TRUE(settle([&] { return model->lastAutoUploadAt() == time->now(); }));
            model->store()->clearUploaded({session.id});
            ASSERT_TRUE(QFile::remove(sheetIn(studio, week)));
            time->advance(60);
        }
        show(week);

        std::shared_ptr<bool> handedIn;
        {
            HeldQueue slowShare(*model, studio);
            HeldQueue chosenShare(*model, otherStudio);
            handedIn = underWay(model->uploadTimesheet());
            model->chooseStudioFolder(otherStudio);
            model->applySettingsChange();
            slowShare.release();
            ASSERT_TRUE(settle([&] { return *handedIn; }));
            EXPECT_EQ(idsIn(sheetIn(studio, week)), QSet<QString>{session.id})
                << "the hand-in landed in the folder it began in";
        }
        ASSERT_TRUE(settleWorkersAndResults());

        if (automatic) {
            // The pass in the chosen folder writes the sheet there, and only then marks it.
            EXPECT_EQ(idsIn(sheetIn(otherStudio, week)), QSet<QString>{session.id});
            EXPECT_TRUE(model->store()->entry(session.id)->uploadedAt);
        } else {
            EXPECT_FALSE(model->store()->entry(session.id)->uploadedAt)
                << "marked handed in for a folder that has no sheet of it";
            EXPECT_FALSE(QFile::exists(sheetIn(otherStudio, week)));
            EXPECT_EQ(model->uploadState(), UploadState::neverUploaded(1));
            // Handed in there by hand, it is handed in there.
            handIn(week);
            EXPECT_EQ(idsIn(sheetIn(otherStudio, week)), QSet<QString>{session.id});
            EXPECT_TRUE(model->store()->entry(session.id)->uploadedAt);
            EXPECT_EQ(model->uploadState().kind, UploadState::Kind::upToDate);
        }
        model->settings()->setAutoUploadEnabled(false);
        model->startAutoUpload();
    }
}

// A week or month handed in, then emptied while the studio folder is busy: History never says
// nothing was tracked while its sheet may list hours, and a hand-in waits for the look at the
// sheet, then writes it empty.
TEST_F(SheetInFolderTest, AnEmptiedPeriodWhoseSheetListsHoursIsNeverNothingTracked) {
    struct Row {
        const char* name;
        Kind kind;
        bool lookedBefore; // the sheet was read before the queue got busy
    };
    const Row rows[] = {
        {"a week shown while the queue is busy", Kind::week, false},
        {"a month shown while the queue is busy", Kind::month, false},
        {"a week read before the queue got busy", Kind::week, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        const TimesheetPeriod period(row.kind, time->now() - 40 * 86400,
                                     TimesheetPeriod::calendar());
        const TimeEntry session = track(period.start + 86400 + 9 * 3600);
        handIn(period);
        show(period.offset(-1));
        if (row.lookedBefore)
            show(period);

        std::shared_ptr<bool> handedIn;
        {
            HeldQueue busy(*model, studio);
            run(model->showPeriod(period));
            run(model->deleteEntries({session}));
            ASSERT_TRUE(model->periodEntries().isEmpty());
            EXPECT_NE(model->uploadState().kind, UploadState::Kind::nothingTracked);
            EXPECT_THAT(model->uploadState().caption(false).toStdString(),
                        ::testing::Not(::testing::HasSubstr("Nothing tracked")));

            model->setStatus(std::nullopt);
            handedIn = underWay(model->uploadTimesheet());
            VirtualTime::drain();
            EXPECT_FALSE(*handedIn) << statusText().toStdString();
        }
        ASSERT_TRUE(settle([&] { return *handedIn; }));
        EXPECT_EQ(statusText(),
                  QStringLiteral("Uploaded ") + period.title() + QStringLiteral(": 0.00 hours."));
        EXPECT_EQ(idsIn(sheetOf(period)), QSet<QString>());
        ASSERT_TRUE(settleWorkersAndResults());
        EXPECT_EQ(model->uploadState(), UploadState::nothingTracked());
    }
}

// Anything at a handed-in sheet's place that is not a regular file is no sheet: the pass that
// looks for missing sheets writes it in place, or says why it cannot. Nothing there is
// followed.
TEST_F(SheetInFolderTest, WhatStandsAtASheetsPlaceAndIsNoFileCountsAsMissing) {
    enum class Standing { pipe, link, folder };
    struct Row {
        const char* name;
        Standing standing;
    };
    const Row rows[] = {
        {"a pipe", Standing::pipe},
        {"a link to a file elsewhere", Standing::link},
        {"a folder", Standing::folder},
    };
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("mine.csv"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fresh();
        model->settings()->setAutoUploadEnabled(true);
        const TimesheetPeriod week = lastWeek();
        const TimeEntry session = track(week.start + 86400 + 9 * 3600);
        run(model->autoUploadNow());
        const QString sheet = sheetOf(week);
        ASSERT_EQ(idsIn(sheet), QSet<QString>{session.id});
        ASSERT_TRUE(QFile::remove(sheet));
        const QByteArray native = QFile::encodeName(sheet);
        switch (row.standing) {
        case Standing::pipe:
            ASSERT_EQ(::mkfifo(native.constData(), 0644), 0);
            break;
        case Standing::link: {
            QFile mine(outside);
            ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
            mine.write("not a sheet\n");
            mine.close();
            ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), native.constData()), 0);
            break;
        }
        case Standing::folder:
            ASSERT_TRUE(QDir().mkpath(sheet + QStringLiteral("/in-the-way")));
            break;
        }
        show(week);
        EXPECT_EQ(model->uploadState(), UploadState::neverUploaded(1));

        // The next pass that looks for missing sheets.
        time->advance(AppModel::reconcileSeconds);
        run(model->autoUploadNow());
        if (row.standing == Standing::folder) {
            ASSERT_TRUE(model->autoUploadError());
            EXPECT_THAT(model->autoUploadError()->toStdString(),
                        ::testing::AllOf(::testing::HasSubstr(sheet.toStdString()),
                                         ::testing::HasSubstr("Is a directory")));
            EXPECT_TRUE(QFileInfo(sheet).isDir());
        } else {
            EXPECT_EQ(model->autoUploadError(), std::nullopt);
            EXPECT_EQ(StudioFiles::type(sheet), StudioFiles::Type::regular);
            EXPECT_EQ(idsIn(sheet), QSet<QString>{session.id});
            show(week);
            EXPECT_EQ(model->uploadState().kind, UploadState::Kind::upToDate);
        }
        if (row.standing == Standing::link) {
            QFile mine(outside);
            ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
            EXPECT_EQ(mine.readAll(), QByteArray("not a sheet\n")) << "written through the link";
        }
    }
}

// A hand-in killed while it wrote leaves its temporary file beside the sheet: the next write
// of that sheet takes what is this computer's own away, by hand as automatically, and leaves
// everything else.
TEST_F(SheetInFolderTest, WhatKilledWritesLeftBesideASheetGoesWhenItIsWritten) {
    struct Planted {
        const char* what;
        QString name;
        bool gone;
    };
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic ? "automatic" : "by hand");
        fresh();
        const TimesheetPeriod week = lastWeek();
        const TimeEntry session = track(week.start + 86400 + 9 * 3600);
        handIn(week);
        const QString sheet = sheetOf(week);
        const QString folder = QFileInfo(sheet).path();
        const QString name = QFileInfo(sheet).fileName();
        const QString otherName = week.offset(-1).id() + QStringLiteral(".csv");
        const QList<Planted> planted = {
            {"its write through <sheet>.tmp", u'.' + name + QStringLiteral(".tmp.B5497C4A.tmp"),
             true},
            {"a write of the sheet itself", u'.' + name + QStringLiteral(".0F1E2D3C.tmp"), true},
            {"<sheet>.tmp", name + QStringLiteral(".tmp"), true},
            {"another sheet's", u'.' + otherName + QStringLiteral(".tmp.B5497C4A.tmp"), false},
            {"another user's", u'.' + name + QStringLiteral(".tmp.0000FFFF.tmp"), false},
            {"a folder of that name", u'.' + name + QStringLiteral(".tmp.12345678.tmp"), false},
            {"a link of that name", u'.' + name + QStringLiteral(".tmp.ABCDEF01.tmp"), false},
            {"small hex digits", u'.' + name + QStringLiteral(".tmp.b5497c4a.tmp"), false},
            {"seven digits", u'.' + name + QStringLiteral(".tmp.B5497C4.tmp"), false},
            {"a note", QStringLiteral("notes.txt"), false},
        };
        for (const Planted& p : planted) {
            const QString path = folder + u'/' + p.name;
            if (p.name.endsWith(QStringLiteral(".12345678.tmp"))) {
                ASSERT_TRUE(QDir().mkpath(path));
                continue;
            }
            if (p.name.endsWith(QStringLiteral(".ABCDEF01.tmp"))) {
                ASSERT_EQ(::symlink("../nowhere.csv", QFile::encodeName(path).constData()), 0);
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("date,hours\n");
            file.close();
            if (p.name.endsWith(QStringLiteral(".0000FFFF.tmp")) && ::geteuid() == 0) {
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 4242, 4242), 0);
            }
        }

        if (automatic) {
            model->settings()->setAutoUploadEnabled(true);
            track(week.start + 2 * 86400 + 9 * 3600);
            run(model->autoUploadNow());
            EXPECT_EQ(model->autoUploadError(), std::nullopt);
        } else {
            handIn(week);
        }
        EXPECT_TRUE(idsIn(sheet).contains(session.id));
        for (const Planted& p : planted) {
            // Without the right to give a file away, another user's file cannot be made here.
            if (p.name.endsWith(QStringLiteral(".0000FFFF.tmp")) && ::geteuid() != 0)
                continue;
            struct stat info {};
            const bool there =
                ::lstat(QFile::encodeName(folder + u'/' + p.name).constData(), &info) == 0;
            EXPECT_EQ(there, !p.gone) << p.what;
        }
    }
}

} // namespace

/*
 * Checks how the model handles several administrations, each with its own database file and its
 * own scoped settings: switching between them, adding, updating, removing and emptying. The
 * fixture saves a list of three, then builds and bootstraps a model that has the built-in one
 * open. Operations that return a task are driven to their end with run; where two must overlap, a
 * Gate holds one of them on its worker while the test asks for the other. Results are read from
 * the model and also from the saved defaults and the database files. The openBooks count starts at
 * 0 and shows whether other books were really put in place.
 */
#include "ModelHarness.h"

#include "SettingsKeys.h"

#include "common/LockWaits.h"

#include "AdministrationRegistry.h"
#include "store/SQLiteDatabase.h"
#include "support/Calendar.h"

#include <QFileInfo>
#include <QUuid>
#include <gmock/gmock.h>
#include <sqlite3.h>

#include <chrono>
#include <thread>

using namespace vok;
using namespace vok::testing;

namespace {

// The built-in administration always reads back as keeping its hours local.
const Administration kLocal{
    .id = QStringLiteral("default"), .name = QStringLiteral("Local"), .keepsLocal = true};
// Neither of these sets keepsLocal, and their ids also name their database files, as databaseOf
// shows.
const Administration kStudio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};
const Administration kClient{.id = QStringLiteral("client-2"), .name = QStringLiteral("Client")};

// The session lasts one hour and is already ended, so saving it leaves nothing running. Each call
// makes a new id, so two sessions with the same start remain two entries.
TimeEntry finishedSessionOf(Instant start, const QString& serial) {
    return TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                     .machineName = QStringLiteral("Desk"),
                     .startedAt = start,
                     .endedAt = start + 3600,
                     .projectSerial = serial,
                     .projectName = QStringLiteral("Facade"),
                     .createdAt = start,
                     .updatedAt = start + 3600};
}

// Books with a project and two sessions.
void fill(EntryStore& store, Instant around) {
    store.addManualProject(Project{.serial = QStringLiteral("P1"),
                                   .name = QStringLiteral("Facade"),
                                   .updatedAt = around,
                                   .createdAt = around});
    // With around at 10:00, this one ran from 8:00 to 9:00 and the next from 10:00 to 11:00 the
    // day before. Both lie in the past, and tests count on exactly two.
    store.save(finishedSessionOf(around - 7200, QStringLiteral("P1")));
    store.save(finishedSessionOf(around - 86400, QStringLiteral("P1")));
}

class AdministrationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saved before the model is made, so that it starts with these three and not with a list
        // of its own.
        AdministrationRegistry::saveAdministrations({kLocal, kStudio, kClient}, *computer.defaults);
        model = computer.makeModel();
        run(model->bootstrap());
    }

    // Reads the defaults anew instead of asking the model, so a change that was made but not saved
    // is noticed.
    QList<Administration> savedList() const {
        return AdministrationRegistry::administrations(*computer.defaults);
    }
    // The id studio-1 gives vok-studio-1.sqlite3 in the data folder. The path is absolute so that
    // it can be compared with a store's filePath. The built-in administration's path is taken from
    // its open store instead.
    QString databaseOf(const QString& id) const {
        return QFileInfo(computer.dataFolder + QStringLiteral("/vok-%1.sqlite3").arg(id))
            .absoluteFilePath();
    }

    // The order of these three matters: the computer is built from the clock, and the model,
    // declared last, is destroyed first, while the computer it came from still exists.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model;
};

TEST_F(AdministrationsTest, ASwitchOpensTheOtherBooksAndResetsWhatBelongedToTheOld) {
    fill(*model->entryStore(kStudio), kWednesdayMorning);

    // State of the old books, and state that is the user's and stays.
    model->setPendingNote(QStringLiteral("sketches"));
    model->setProjectFilter(QStringLiteral("fac"));
    model->setArmedInternal(QStringLiteral("Admin"));
    model->setStudioQuery(QStringLiteral("Sam"));
    model->setReportKind(TimesheetPeriod::Kind::year);
    model->setHistoryDay(kWednesdayMorning - 5 * 86400);
    model->setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::month, kWednesdayMorning - 40 * 86400,
                                     TimesheetPeriod::calendar()));
    model->setStudioError(QStringLiteral("unreadable"));
    model->setHistoryScope(HistoryScope::week);
    model->setWindowSection(MainWindowSection::projects);
    model->setSearchRange(SearchRange::year);
    // The clock moves on so that a reset to the present can be told from a return to the day the
    // model was made. The history day was set five days before Wednesday and must end on Friday,
    // not on Wednesday.
    time->advance(2 * 86400); // Friday

    // The switch has to bring new objects rather than reload these, so the old ones are kept for
    // comparison.
    const auto oldStore = model->store();
    const auto oldTracker = model->tracker();
    const auto oldSettings = model->settings();
    auto settingsChanged = countSignal(*model, &AppModel::settingsChanged);
    auto storeChanged = countSignal(*model, &AppModel::storeChanged);
    auto trackerChanged = countSignal(*model, &AppModel::trackerChanged);

    run(model->switchTo(kStudio));

    EXPECT_EQ(model->openBooks(), 1);
    EXPECT_EQ(model->administration(), kStudio);
    // The choice is saved as well: this reads it from the defaults, not from the model.
    EXPECT_EQ(AdministrationRegistry::currentAdministration(*computer.defaults).id, kStudio.id);
    EXPECT_EQ(model->settings()->administrationId(), kStudio.id);
    EXPECT_EQ(model->store()->filePath(), databaseOf(kStudio.id));
    EXPECT_NE(model->store(), oldStore);
    EXPECT_NE(model->tracker(), oldTracker);
    EXPECT_NE(model->settings(), oldSettings);
    EXPECT_EQ(*settingsChanged, 1);
    EXPECT_EQ(*storeChanged, 1);
    EXPECT_EQ(*trackerChanged, 1);
    // The new tracker read the new books.
    EXPECT_EQ(model->tracker()->recent().size(), 2);

    EXPECT_EQ(model->pendingNote(), QString());
    EXPECT_EQ(model->projectFilter(), QString());
    EXPECT_EQ(model->armedInternal(), std::nullopt);
    EXPECT_EQ(model->studioQuery(), QString());
    EXPECT_EQ(model->studioError(), std::nullopt);
    // The kinds set before the switch differ from those expected after it: the report goes from
    // year back to month, and the period from month back to week.
    EXPECT_EQ(model->reportKind(), TimesheetPeriod::Kind::month);
    const Instant friday = kWednesdayMorning + 2 * 86400;
    EXPECT_EQ(model->historyDay(), Calendar::current().startOfDay(friday));
    EXPECT_EQ(model->period(),
              TimesheetPeriod(TimesheetPeriod::Kind::week, friday, TimesheetPeriod::calendar()));
    // From here on come the choices that survive a switch. The week scope kept here is also the
    // kind the new period has.
    EXPECT_EQ(model->historyScope(), HistoryScope::week);
    EXPECT_EQ(model->windowSection(), MainWindowSection::projects);
    EXPECT_EQ(model->searchRange(), SearchRange::year);

    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(model->status()->text, QStringLiteral("Switched to Studio."));
}

TEST_F(AdministrationsTest, AMonthShownStaysAMonthInTheNewBooks) {
    // This sets the scope together with the period, where the test above set them apart. There a
    // month's period under a week's scope came back as a week; here the month is kept, so the new
    // period follows the scope and moves to the current date.
    run(model->showScope(HistoryScope::month));
    time->advance(2 * 86400);

    run(model->switchTo(kStudio));

    // History's title reads the period, its switch the scope: they must agree.
    EXPECT_EQ(model->historyScope(), HistoryScope::month);
    EXPECT_EQ(model->period(),
              TimesheetPeriod(TimesheetPeriod::Kind::month, kWednesdayMorning + 2 * 86400,
                              TimesheetPeriod::calendar()));
}

TEST_F(AdministrationsTest, NewBooksFileHoursUnderTheNameGivenForTheOpenOnes) {
    // The name belongs to one administration's settings, not to the computer. Adding an
    // administration passes on the name of the open one.
    model->settings()->setMachineName(QStringLiteral("Ada Lovelace"));
    const Administration fresh{.id = QStringLiteral("fresh-3"), .name = QStringLiteral("R&D")};
    model->addAdministration(fresh);
    // A new AppSettings over the same defaults reads what was stored for that id, without a switch
    // to it.
    EXPECT_EQ(AppSettings(fresh.id, computer.defaults).machineName(),
              QStringLiteral("Ada Lovelace"));

    // Books that already have a name of their own keep it.
    const Administration named{.id = QStringLiteral("named-4"), .name = QStringLiteral("Named")};
    // Given before the administration is added, so that adding finds a name already there and has
    // to leave it.
    AppSettings(named.id, computer.defaults).setMachineName(QStringLiteral("A. Lovelace"));
    model->addAdministration(named);
    EXPECT_EQ(AppSettings(named.id, computer.defaults).machineName(),
              QStringLiteral("A. Lovelace"));
    EXPECT_EQ(model->settings()->machineName(), QStringLiteral("Ada Lovelace"));
}

TEST_F(AdministrationsTest, SwitchingToTheOpenAdministrationChangesNothing) {
    auto storeChanged = countSignal(*model, &AppModel::storeChanged);
    const auto store = model->store();
    // The id alone decides whether this is the open administration. The other name neither causes
    // a switch nor replaces the name the model holds.
    run(model->switchTo(Administration{.id = kLocal.id, .name = QStringLiteral("Renamed")}));
    EXPECT_EQ(model->openBooks(), 0);
    EXPECT_EQ(model->store(), store);
    EXPECT_EQ(model->administration(), kLocal);
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_EQ(*storeChanged, 0);
}

TEST_F(AdministrationsTest, AnUnlistedAdministrationIsOpenedAndTheListStaysAsItWas) {
    const Administration unlisted{.id = QStringLiteral("new-3"), .name = QStringLiteral("New")};
    // The switch works from the value it is given and does not look it up in the list, so it
    // neither needs an entry there nor adds one.
    run(model->switchTo(unlisted));
    EXPECT_EQ(model->administration(), unlisted);
    EXPECT_EQ(model->store()->filePath(), databaseOf(unlisted.id));
    const QList<Administration> listed{kLocal, kStudio, kClient};
    EXPECT_EQ(model->administrations(), listed);
    EXPECT_EQ(savedList(), listed);
}

TEST_F(AdministrationsTest, BooksThatCannotBeOpenedAreReplacedByMemoryAndTheSwitchCompletes) {
    // An id that cannot name a file.
    const Administration broken{.id = QStringLiteral(".hidden"), .name = QStringLiteral("Broken")};
    run(model->switchTo(broken));
    EXPECT_EQ(model->openBooks(), 1);
    // An empty path is how a store in memory shows itself.
    EXPECT_TRUE(model->store()->filePath().isEmpty());
    ASSERT_TRUE(model->startupError());
    // Only the start and the closing bracket are checked; the reason in between is left free.
    EXPECT_TRUE(model->startupError()->startsWith(QStringLiteral("Could not open Broken. (")))
        << model->startupError()->toStdString();
    EXPECT_TRUE(model->startupError()->endsWith(QStringLiteral(")")));
    // The switch still counts as done, so the status reports it as usual and the failure is found
    // in startupError alone.
    EXPECT_EQ(model->status()->text, QStringLiteral("Switched to Broken."));

    // Good books again clear the error.
    run(model->switchTo(kStudio));
    EXPECT_EQ(model->startupError(), std::nullopt);
}

TEST_F(AdministrationsTest, BooksHeldAMomentByAnotherConnectionOpenFromTheirFile) {
    fill(*model->entryStore(kStudio), kWednesdayMorning);

    // Another connection holds the file whole for a moment, as the last one to close it does
    // while it checkpoints. Books opened into memory then would lose what is tracked in them.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(databaseOf(kStudio.id).toUtf8().constData(), &holder), SQLITE_OK);
    // In exclusive locking mode SQLite keeps its lock after the commit, so the file stays closed
    // to others until this connection is closed. The write makes sure that the lock is really
    // taken.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT OR REPLACE "
                           "INTO meta (key, value) VALUES ('held', 'yes'); COMMIT;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // It lets go once the books' opening waits for it.
    LockWaits waits;
    // Closing the connection is what releases the file. It has to happen on another thread,
    // because this one is busy with the switch that waits for it.
    std::thread release([holder, &waits] {
        waits.awaitWaiter();
        sqlite3_close(holder);
    });
    run(model->switchTo(kStudio));
    // Joined before waits goes out of scope, since the thread holds a reference to it.
    release.join();
    // With no time to wait, this only asks whether the opening has already met the lock. Without
    // it the test could pass with the two connections never in each other's way.
    EXPECT_TRUE(waits.awaitWaiter(std::chrono::seconds(0))) << "the opening never waited";

    EXPECT_EQ(model->startupError(), std::nullopt);
    EXPECT_EQ(model->store()->filePath(), databaseOf(kStudio.id));
    // The two sessions show that the file was read, and that no empty store in memory took its
    // place.
    EXPECT_EQ(model->tracker()->recent().size(), 2);
}

TEST_F(AdministrationsTest, ASwitchAskedForWhileAnotherRunsGoesOnceItEndsTheLastOneWinning) {
    // Each switch waits for its books to open on a worker; the later ones arrive meanwhile.
    struct Case {
        // The switches are asked for in the order of the list, and opened is the administration
        // that must be open when all have ended.
        const char* what;
        QList<Administration> asked;
        Administration opened;
    };
    const Administration other{.id = QStringLiteral("other-3"), .name = QStringLiteral("Other")};
    const Case cases[] = {
        {"a second", {kStudio, kClient}, kClient},
        {"a second and a third", {kStudio, kClient, other}, other},
        {"back to the open one", {kStudio, kLocal}, kLocal},
    };
    model->addAdministration(other);
    // Taken while the built-in books are still open, as databaseOf is not used for them.
    const QString localBooks = model->store()->filePath();
    const auto booksOf = [&](const Administration& a) {
        return a.id == kLocal.id ? localBooks : databaseOf(a.id);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the built-in books, whatever the one before left open.
        run(model->switchTo(kLocal));
        model->setStatus(std::nullopt);
        // Counted after the return to the built-in books, as that return may itself raise the
        // number.
        const qint64 books = model->openBooks();
        // The first switch's books open only once the later switches were asked for.
        Gate opening;
        model->setBeforeBooksOpen(opening.pass());
        // A QCoro task starts running when it is called, so each switch has gone as far as it can
        // before the next is asked for. The tasks are kept so that each can be awaited below.
        std::vector<QCoro::Task<>> switches;
        for (const Administration& target : c.asked)
            switches.push_back(model->switchTo(target));
        opening.open();
        // Cleared before events run again, so a switch that starts after the first one does not
        // pass the gate. That is why exactly one arrival is expected.
        model->setBeforeBooksOpen({});
        for (QCoro::Task<>& running : switches)
            run(std::move(running));
        EXPECT_EQ(opening.arrived(), 1);
        EXPECT_EQ(model->administration(), c.opened);
        EXPECT_EQ(model->store()->filePath(), booksOf(c.opened));
        EXPECT_EQ(AdministrationRegistry::currentAdministration(*computer.defaults).id,
                  c.opened.id);
        // The books of a switch overtaken before they opened were never shown.
        EXPECT_EQ(model->openBooks(), books + (c.opened.id == kLocal.id ? 0 : 1));
        if (c.opened.id != kLocal.id) {
            EXPECT_EQ(model->status()->text, QStringLiteral("Switched to %1.").arg(c.opened.name));
        }
    }
}

TEST_F(AdministrationsTest, RemovingTheAdministrationASwitchIsOpeningEndsOnAListedOne) {
    const QString localBooks = model->store()->filePath();
    const qint64 books = model->openBooks();
    Gate opening;
    model->setBeforeBooksOpen(opening.pass());
    auto switching = model->switchTo(kStudio);
    // The opening under way keeps the hook it was started with, so clearing it here frees only
    // later openings.
    model->setBeforeBooksOpen({});
    // Asked for while the studio's opening is held, so at this moment the local books are still
    // the open ones and the studio is only the target.
    auto removing = model->removeAdministration(kStudio);
    opening.open();
    run(std::move(removing));
    run(std::move(switching));
    // The removed one's books were never shown.
    EXPECT_EQ(model->openBooks(), books);
    EXPECT_EQ(model->administration(), kLocal);
    EXPECT_EQ(model->store()->filePath(), localBooks);
    EXPECT_EQ(AdministrationRegistry::currentAdministration(*computer.defaults).id, kLocal.id);
    EXPECT_EQ(model->administrations(), (QList<Administration>{kLocal, kClient}));
    // The removal has the last word; no message about a switch replaces it.
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Removed Studio. Its hours are still on this computer."));

    // Removing the one a switch leaves asks for no switch of its own.
    run(model->switchTo(kClient));
    Gate leavingOpens;
    model->setBeforeBooksOpen(leavingOpens.pass());
    auto leaving = model->switchTo(kLocal);
    model->setBeforeBooksOpen({});
    // Now the other way round: the client's books are still open, but a switch away from them is
    // already on its way. The removal can rely on that switch to leave them.
    auto removingLeft = model->removeAdministration(kClient);
    leavingOpens.open();
    run(std::move(removingLeft));
    run(std::move(leaving));
    EXPECT_EQ(model->administration(), kLocal);
    EXPECT_EQ(model->administrations(), QList<Administration>{kLocal});
}

TEST_F(AdministrationsTest, AddingAppendsAndSavesEvenTwice) {
    const Administration added{.id = QStringLiteral("new-3"), .name = QStringLiteral("New")};
    model->addAdministration(added);
    // Adding does not look for an id that is already listed, so the same administration appears
    // twice, in the model and in the saved list. It does not open what it adds either.
    model->addAdministration(added);
    const QList<Administration> expected{kLocal, kStudio, kClient, added, added};
    EXPECT_EQ(model->administrations(), expected);
    EXPECT_EQ(savedList(), expected);
    EXPECT_EQ(model->administration(), kLocal);
}

TEST_F(AdministrationsTest, UpdatingReplacesTheListedOneAndTheOpenOne) {
    Administration renamed = kLocal;
    renamed.name = QStringLiteral("Home");
    // The entry is found by its id, which the new name leaves as it was. The model's own copy of
    // the open administration has to change along with the list.
    model->updateAdministration(renamed);
    EXPECT_EQ(model->administrations().first(), renamed);
    EXPECT_EQ(savedList().first(), renamed);
    EXPECT_EQ(model->administration(), renamed);

    Administration studio = kStudio;
    studio.keepsLocal = true;
    // The studio is not open, so only its place in the list changes and the open one keeps the
    // name it got above.
    model->updateAdministration(studio);
    EXPECT_EQ(model->administrations().at(1), studio);
    EXPECT_EQ(model->administration(), renamed);
}

TEST_F(AdministrationsTest, UpdatingAnUnlistedAdministrationSavesNothing) {
    // A computer on which no list was saved, unlike the fixture's.
    Computer fresh{time};
    auto model = fresh.makeModel();
    const QList<Administration> before = model->administrations();
    model->updateAdministration(
        Administration{.id = QStringLiteral("nowhere"), .name = QStringLiteral("Nowhere")});
    EXPECT_EQ(model->administrations(), before);
    // The key must stay absent: the list the model shows here was not read from it, and an update
    // that matches nothing may not write it.
    EXPECT_FALSE(fresh.defaults->contains(QStringLiteral("admin.list")));
}

TEST_F(AdministrationsTest, TheOpenStoreIsSharedAndAnyOtherIsANewConnection) {
    // The same store, not another connection to the same file.
    EXPECT_EQ(model->entryStore(kLocal), model->store());

    const auto studio = model->entryStore(kStudio);
    const auto again = model->entryStore(kStudio);
    EXPECT_NE(studio, again);
    EXPECT_EQ(studio->filePath(), databaseOf(kStudio.id));
    fill(*studio, kWednesdayMorning);
    // The project was written through the first connection and is read through the second, so both
    // work on one file.
    EXPECT_EQ(again->projects(true).size(), 1);

    // A slash cannot be part of a file name. Here the error reaches the caller, whereas a switch
    // to books that cannot be opened goes on in memory.
    EXPECT_THROW(model->entryStore(Administration{.id = QStringLiteral("a/b")}), Error);
}

TEST_F(AdministrationsTest, RemovingTheBuiltInOrTheOnlyAdministrationDoesNothing) {
    // Two others are listed, so it is being the built-in one that protects it, not being the last.
    run(model->removeAdministration(kLocal));
    EXPECT_EQ(model->administrations().size(), 3);

    Computer single{time};
    // The reverse case: the studio is not built in, but it is the only one listed. Both refusals
    // are silent, with no status set.
    AdministrationRegistry::saveAdministrations({kStudio}, *single.defaults);
    auto alone = single.makeModel();
    run(alone->removeAdministration(kStudio));
    EXPECT_EQ(alone->administrations(), QList<Administration>{kStudio});
    EXPECT_EQ(alone->status(), std::nullopt);
    EXPECT_EQ(model->status(), std::nullopt);
}

TEST_F(AdministrationsTest, RemovingForgetsTheSettingsAndKeepsTheHours) {
    fill(*model->entryStore(kStudio), kWednesdayMorning);
    const QStringList keys = SettingsKeys::scopedKeys(kStudio.id);
    // The count is fixed on purpose: when a scoped key is added or dropped, this fails and draws
    // attention to what a removal has to forget.
    ASSERT_EQ(keys.size(), 7);
    // Every key gets a value first, as a key that was never set would pass the check below without
    // being removed.
    for (const QString& key : keys)
        computer.defaults->setString(key, QStringLiteral("x"));

    run(model->removeAdministration(kStudio));

    const QList<Administration> remaining{kLocal, kClient};
    EXPECT_EQ(model->administrations(), remaining);
    EXPECT_EQ(savedList(), remaining);
    for (const QString& key : keys)
        EXPECT_FALSE(computer.defaults->contains(key)) << key.toStdString();
    // The file with the hours stays where it was, as the status message promises.
    EXPECT_TRUE(QFileInfo::exists(databaseOf(kStudio.id)));
    EXPECT_EQ(model->openBooks(), 0);
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::info);
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Removed Studio. Its hours are still on this computer."));
}

TEST_F(AdministrationsTest, RemovingTheOpenAdministrationOpensTheFirstRemaining) {
    run(model->switchTo(kClient));
    run(model->removeAdministration(kClient));
    EXPECT_EQ(model->administration(), kLocal);
    // One for the switch to the client and one for the move back to the first that remains. The
    // status is nevertheless that of the removal, not of the switch it caused.
    EXPECT_EQ(model->openBooks(), 2);
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Removed Client. Its hours are still on this computer."));
}

TEST_F(AdministrationsTest, RemovingOpenBooksThatRefuseTheStopKeepsThemAndSaysWhy) {
    run(model->switchTo(kStudio));
    const Project facade{.serial = QStringLiteral("P1"), .name = QStringLiteral("Facade")};
    model->store()->addManualProject(facade);
    // The project was written straight to the store, so the tracker is told to read it before a
    // session starts.
    model->tracker()->reload();
    run(model->start(facade));
    time->advance(30 * 60);
    // Kept to recognise the same session later, both still running after the refusal and ended in
    // the file after the removal.
    const QString running = model->tracker()->current()->id;
    const QStringList keys = SettingsKeys::scopedKeys(kStudio.id);
    for (const QString& key : keys)
        computer.defaults->setString(key, QStringLiteral("x"));
    const QList<Administration> listed{kLocal, kStudio, kClient};

    // Removing open books first stops their running session, and that stop has to be written. When
    // the write fails, the removal must give up before it touches the list, the settings or the
    // open books.
    refuseWrites(*model->store());
    run(model->removeAdministration(kStudio));
    EXPECT_EQ(model->administration(), kStudio);
    EXPECT_EQ(model->administrations(), listed);
    EXPECT_EQ(savedList(), listed);
    for (const QString& key : keys)
        EXPECT_TRUE(computer.defaults->contains(key)) << key.toStdString();
    ASSERT_TRUE(model->tracker()->current());
    EXPECT_EQ(model->tracker()->current()->id, running);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Could not remove Studio: its session could not be stopped "
                             "(database or disk is full)."));
    // The failed stop is reported by itself as a store error, next to the status that explains why
    // the removal did not happen.
    EXPECT_EQ(model->storeError(),
              QStringLiteral("Could not stop the session: database or disk is full."));

    // Once the books take the stop, the removal goes through.
    allowWrites(*model->store());
    run(model->removeAdministration(kStudio));
    EXPECT_EQ(model->administration(), kLocal);
    EXPECT_EQ(model->administrations(), (QList<Administration>{kLocal, kClient}));
    // Read through a new store on the file, since the model has moved on to the local books. The
    // session was ended before its administration was removed, so the kept hours hold no open
    // entry.
    EXPECT_FALSE(EntryStore(databaseOf(kStudio.id)).storedEntry(running)->isOpen());
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Removed Studio. Its hours are still on this computer."));
}

TEST_F(AdministrationsTest, EmptyingAnotherAdministrationLeavesTheOpenBooksAlone) {
    // Both sets of books are filled, so that emptying the wrong one would be noticed.
    fill(*model->store(), kWednesdayMorning);
    fill(*model->entryStore(kStudio), kWednesdayMorning);

    run(model->clearAdministration(kStudio));
    // The studio is not open, so this makes a new connection and reads what the file holds now.
    EXPECT_TRUE(model->entryStore(kStudio)->recentEntries(10).isEmpty());
    EXPECT_TRUE(model->entryStore(kStudio)->projects(true).isEmpty());
    EXPECT_EQ(model->store()->recentEntries(10).size(), 2);
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::success);
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Emptied Studio on this computer. The studio folder is untouched."));

    // Books that were never made are made, empty.
    ASSERT_FALSE(QFileInfo::exists(databaseOf(kClient.id)));
    run(model->clearAdministration(kClient));
    EXPECT_TRUE(QFileInfo::exists(databaseOf(kClient.id)));
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Emptied Client on this computer. The studio folder is untouched."));
}

TEST_F(AdministrationsTest, EmptyingTheOpenAdministrationReloadsWhatShowsIt) {
    fill(*model->store(), kWednesdayMorning);
    // The sessions were written past the tracker, which shows them only after it reads again.
    model->tracker()->reload();
    ASSERT_EQ(model->tracker()->recent().size(), 2);
    // An empty snapshot is enough: the check below only asks whether there still is one.
    model->setStudio(StudioHours::Snapshot{});
    run(model->reloadAllProjects());
    ASSERT_FALSE(model->allProjects().isEmpty());

    run(model->clearAdministration(kLocal));
    // The test reloads nothing itself after the emptying, so the projects, the tracker and the
    // studio's hours must have been refreshed or dropped by it.
    EXPECT_TRUE(model->allProjects().isEmpty());
    EXPECT_TRUE(model->store()->recentEntries(10).isEmpty());
    EXPECT_TRUE(model->store()->projects(true).isEmpty());
    EXPECT_TRUE(model->tracker()->recent().isEmpty());
    EXPECT_EQ(model->studio(), std::nullopt);
    EXPECT_EQ(model->status()->text,
              QStringLiteral("Emptied Local on this computer. The studio folder is untouched."));
}

TEST_F(AdministrationsTest, EmptyingFailsWithTheErrorAsTheWholeMessage) {
    // Books with this id cannot be opened, as the slash makes entryStore throw. The emptying turns
    // that into a failure status instead of passing the error on.
    run(model->clearAdministration(
        Administration{.id = QStringLiteral("a/b"), .name = QStringLiteral("Bad")}));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_FALSE(model->status()->text.contains(QStringLiteral("Emptied")));
}

TEST_F(AdministrationsTest, AnEmptyingUnderWayWhenTheBooksSwitchEmptiesOnlyItsOwnBooks) {
    fill(*model->store(), kWednesdayMorning);
    fill(*model->entryStore(kStudio), kWednesdayMorning);

    // The erase waits on its worker, the old books in hand, until the switch has ended.
    Gate erasing;
    // The hook sees each statement's text and stops only at the one that deletes the entries, so
    // the emptying is held with its work begun but the hours still there.
    model->store()->setStatementHook([pass = erasing.pass()](const QString& sql) {
        if (sql == QLatin1String("DELETE FROM entries;"))
            pass();
    });
    auto emptying = model->clearAdministration(kLocal);
    run(model->switchTo(kStudio));
    // The switch has ended while the emptying has not, so a switch does not wait for it.
    EXPECT_FALSE(emptying.isReady());
    erasing.open();
    run(std::move(emptying));
    EXPECT_EQ(erasing.arrived(), 1);

    // The local books are no longer open, so they are read from their file. The erase went on in
    // the store it began with, although the model had another one by then.
    EXPECT_TRUE(model->entryStore(kLocal)->recentEntries(10).isEmpty());
    EXPECT_EQ(model->store()->recentEntries(10).size(), 2);
    EXPECT_EQ(model->tracker()->recent().size(), 2);
    // The old books' outcome does not land in the new ones.
    EXPECT_EQ(model->status()->text, QStringLiteral("Switched to Studio."));
}

} // namespace

#include "StoreTestSupport.h"

#include "model/Project.h"
#include "store/EntryStore.h"
#include "store/HoursMove.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <random>

using namespace vok;
using namespace vok::test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

const Instant kNotesNow = 1'710'000'000;

class EntryStoreTimesheetNotes : public ::testing::Test {
protected:
    Instant now = kNotesNow;
    ScopedClock clock{[this] { return now; }};
    QTemporaryDir folder;
    std::unique_ptr<EntryStore> store =
        std::make_unique<EntryStore>(folder.filePath(QStringLiteral("books.sqlite3")));

    QList<Instant> noted() { return store->timesheetNotes().starts; }
    // The watch on, its notes kept against the folder, as after the folder's sheets were
    // compared.
    void watchFor(const QString& folder) {
        store->startComparingSheets(folder);
        store->finishComparingSheets(folder);
    }
};

const QString kFolderOne = QStringLiteral("/studio/one");
const QString kFolderTwo = QStringLiteral("/studio/two");

// What a sheet listing the session shows of it, or nothing while no sheet can list it.
std::optional<QString> listedAs(const std::optional<TimeEntry>& entry) {
    if (!entry || entry->isOpen() || entry->deletedAt)
        return std::nullopt;
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(entry->startedAt, 0, 'g', 17)
        .arg(*entry->endedAt, 0, 'g', 17)
        .arg(entry->pausedSeconds)
        .arg(entry->projectSerial, entry->projectName, entry->clientName, entry->note, entry->task,
             entry->machineName);
}

} // namespace

TEST_F(EntryStoreTimesheetNotes, NothingIsNotedWhileTheBooksHandNothingIn) {
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::off);
    store->save(session(1, now - 3600, now - 1800));
    EXPECT_THAT(noted(), IsEmpty());

    store->setTimesheetWatch(EntryStore::TimesheetWatch::unchecked);
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::unchecked);
    store->deleteEntry(uuid(1));
    EXPECT_THAT(noted(), ElementsAre(now - 3600));

    store->setTimesheetWatch(EntryStore::TimesheetWatch::checked);
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::checked);
    EXPECT_THAT(noted(), ElementsAre(now - 3600));
    store->setTimesheetWatch(EntryStore::TimesheetWatch::off);
    EXPECT_THAT(noted(), IsEmpty()) << "turning the watch off forgets the notes";
    store->restore(uuid(1));
    EXPECT_THAT(noted(), IsEmpty());
}

TEST_F(EntryStoreTimesheetNotes, HandInMarksAndOpenSessionsNoteNothingAndEmptyingForgetsAll) {
    watchFor(kFolderOne);
    TimeEntry open = session(1, now - 600, std::nullopt);
    store->save(open);
    open.pausedAt = now - 60;
    store->save(open);
    store->save(session(2, now - 7200, now - 3600));
    const EntryStore::TimesheetNotes notes = store->timesheetNotes();
    ASSERT_THAT(notes.starts, ElementsAre(now - 7200));
    store->forgetTimesheetNotes(kFolderOne, notes.upTo);

    store->markUploaded({uuid(2)}, now);
    store->clearUploaded({uuid(2)});
    EXPECT_THAT(noted(), IsEmpty());

    // A stop is a session that a sheet can list from now on.
    open.endedAt = now;
    open.pausedAt.reset();
    open.pausedSeconds = 60;
    store->save(open);
    EXPECT_THAT(noted(), ElementsAre(now - 600));

    store->eraseEverything();
    EXPECT_THAT(noted(), IsEmpty()) << "emptying the books leaves the studio folder alone";
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::checked);
    store->save(session(3, now - 300, now - 100));
    EXPECT_THAT(noted(), ElementsAre(now - 300)) << "and goes on noting afterwards";
}

TEST_F(EntryStoreTimesheetNotes, ForgettingARangeKeepsTheRestAndLaterNotes) {
    watchFor(kFolderOne);
    store->save(session(1, 1000, 2000));
    store->save(session(2, 5000, 6000));
    const EntryStore::TimesheetNotes notes = store->timesheetNotes();
    ASSERT_THAT(notes.starts, ElementsAre(1000, 5000));
    // Noted after the list was read: not forgotten with it.
    store->save(session(3, 1500, 2500));
    store->forgetTimesheetNotes(kFolderOne, notes.upTo, 0, 3000);
    EXPECT_THAT(noted(), ElementsAre(1500, 5000));
    store->forgetTimesheetNotes(kFolderOne, notes.upTo);
    EXPECT_THAT(noted(), ElementsAre(1500));
}

// The notes say what changed since one folder's sheets were compared with the books: a
// hand-in to another folder takes none of them in, and once another folder's sheets are being
// compared, the first folder's hand-ins take none in either.
TEST_F(EntryStoreTimesheetNotes, OnlyHandInsToTheFolderTheNotesAreKeptAgainstTakeThemIn) {
    EXPECT_FALSE(store->sheetsCompared(kFolderOne));
    watchFor(kFolderOne);
    EXPECT_TRUE(store->sheetsCompared(kFolderOne));
    EXPECT_FALSE(store->sheetsCompared(kFolderTwo));
    store->save(session(1, 1000, 2000));
    store->forgetTimesheetNotes(kFolderTwo, store->timesheetNotes().upTo);
    EXPECT_THAT(noted(), ElementsAre(1000));

    store->startComparingSheets(kFolderTwo);
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::unchecked);
    EXPECT_FALSE(store->sheetsCompared(kFolderOne));
    store->forgetTimesheetNotes(kFolderOne, store->timesheetNotes().upTo);
    EXPECT_THAT(noted(), ElementsAre(1000));
    // The first folder's comparing, ended after the second's began, leaves the second's on.
    store->finishComparingSheets(kFolderOne);
    EXPECT_FALSE(store->sheetsCompared(kFolderTwo));
    store->finishComparingSheets(kFolderTwo);
    EXPECT_TRUE(store->sheetsCompared(kFolderTwo));
    store->forgetTimesheetNotes(kFolderTwo, store->timesheetNotes().upTo);
    EXPECT_THAT(noted(), IsEmpty());

    store->setTimesheetWatch(EntryStore::TimesheetWatch::off);
    store->setTimesheetWatch(EntryStore::TimesheetWatch::checked);
    EXPECT_FALSE(store->sheetsCompared(kFolderTwo)) << "a watch turned off forgets its folder";
}

// Sessions that come back from an archive may be listed on sheets of another period than the
// one they start in now, where no note points: once any goes in, no folder's sheets count as
// compared, nor does a comparing that was under way, until they are compared again.
TEST_F(EntryStoreTimesheetNotes, SessionsThatComeBackLeaveNoFolderCompared) {
    watchFor(kFolderOne);
    const TimeEntry here = session(1, 1000, 2000);
    store->save(here);
    store->forgetTimesheetNotes(kFolderOne, store->timesheetNotes().upTo);
    // Nothing new: every id is held already.
    EXPECT_THAT(store->insertNew({here}), IsEmpty());
    EXPECT_TRUE(store->sheetsCompared(kFolderOne));

    EXPECT_EQ(store->insertNew({session(2, 5000, 6000)}).size(), 1);
    EXPECT_FALSE(store->sheetsCompared(kFolderOne));
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::unchecked);
    // What a hand-in takes in says nothing of the sheets elsewhere: the notes stay for the
    // comparing.
    store->forgetTimesheetNotes(kFolderOne, store->timesheetNotes().upTo);
    EXPECT_THAT(noted(), ElementsAre(5000));
    watchFor(kFolderOne);
    EXPECT_TRUE(store->sheetsCompared(kFolderOne));

    // Under way while one comes back: it finishes unchecked.
    store->startComparingSheets(kFolderOne);
    EXPECT_EQ(store->insertNew({session(3, 7000, 8000)}).size(), 1);
    store->finishComparingSheets(kFolderOne);
    EXPECT_FALSE(store->sheetsCompared(kFolderOne));

    // Books that hand nothing in note nothing, and stay so.
    store->setTimesheetWatch(EntryStore::TimesheetWatch::off);
    EXPECT_EQ(store->insertNew({session(4, 9000, 9500)}).size(), 1);
    EXPECT_EQ(store->timesheetWatch(), EntryStore::TimesheetWatch::off);
}

// Whatever writes the sessions, every start at which a sheet could list something else than
// before is noted: the old start and the new one of every session whose row changed, came or
// went.
TEST_F(EntryStoreTimesheetNotes, EveryWriteThatChangesWhatASheetListsIsNoted) {
    watchFor(kFolderOne);
    QTemporaryDir otherFolder;
    EntryStore other(otherFolder.filePath(QStringLiteral("other.sqlite3")));
    std::mt19937 random(7);
    QStringList ids;
    int next = 1;
    const auto any = [&]() -> QString {
        return ids.isEmpty() ? uuid(999) : ids[qsizetype(random() % size_t(ids.size()))];
    };
    const auto snapshot = [&] {
        QHash<QString, std::optional<QString>> rows;
        for (const QString& id : ids)
            rows[id] = listedAs(store->storedEntry(id));
        return rows;
    };
    const auto startOf = [](const std::optional<QString>& row) {
        return row->section(u'|', 0, 0).toDouble();
    };

    QHash<QString, std::optional<QString>> before = snapshot();
    for (int step = 0; step < 600; ++step) {
        now += 60;
        const int roll = int(random() % 13);
        SCOPED_TRACE(step);
        SCOPED_TRACE(roll);
        const QString id = any();
        std::optional<TimeEntry> stored = store->storedEntry(id);
        switch (roll) {
        case 0: { // a new session, finished or running
            const Instant start = now - double(random() % 50'000);
            ids << uuid(next);
            store->save(
                session(next++, start, random() % 3 ? std::optional(start + 900) : std::nullopt));
            break;
        }
        case 1: // a stop
            if (stored && stored->isOpen()) {
                stored->endedAt = now;
                store->save(*stored);
            }
            break;
        case 2: // a corrected start, perhaps into another week
            if (stored && stored->endedAt) {
                const double shift = double(int(random() % 20) - 10) * 86400;
                stored->startedAt += shift;
                stored->endedAt = *stored->endedAt + shift;
                store->save(*stored);
            }
            break;
        case 3: // a corrected note
            if (stored) {
                stored->note += QStringLiteral("+");
                store->save(*stored);
            }
            break;
        case 4:
            store->deleteEntry(id);
            break;
        case 5:
            store->restore(id);
            break;
        case 6:
            store->purge(id);
            break;
        case 7:
            store->purgeDeleted(now);
            break;
        case 8:
            store->markUploaded({id}, now);
            break;
        case 9:
            if (stored)
                store->markUploadedIfUnchanged({*stored}, now);
            break;
        case 10:
            store->clearUploaded({id});
            break;
        case 11: // moved to other books
            if (stored && stored->endedAt && !stored->deletedAt)
                HoursMove::move(*stored, *store, other, QStringLiteral("Desk"));
            break;
        case 12: // the same row saved again unchanged
            if (stored)
                store->save(*stored);
            break;
        }

        const QHash<QString, std::optional<QString>> after = snapshot();
        const EntryStore::TimesheetNotes notes = store->timesheetNotes();
        const QSet<Instant> starts(notes.starts.begin(), notes.starts.end());
        for (const QString& each : ids) {
            const std::optional<QString> was = before.value(each);
            const std::optional<QString> is = after.value(each);
            if (was == is)
                continue;
            if (was) {
                EXPECT_TRUE(starts.contains(startOf(was))) << each.toStdString();
            }
            if (is) {
                EXPECT_TRUE(starts.contains(startOf(is))) << each.toStdString();
            }
            // A session a sheet listed and the books no longer hold is theirs to take off.
            if (was && !store->storedEntry(each)) {
                EXPECT_TRUE(store->idsKnownToSheets({each}).contains(each)) << each.toStdString();
            }
        }
        EXPECT_THAT(store->idsKnownToSheets({uuid(999)}), IsEmpty());
        if (::testing::Test::HasFailure())
            return;
        // Now and then the notes are taken in, as a hand-in does.
        if (random() % 4 == 0) {
            store->forgetTimesheetNotes(kFolderOne, notes.upTo);
            before = after;
        }
    }
}

// The books speak for a session on a sheet while they hold it (deleted or not) or once they
// removed it, for good, whichever folders were handed in to since; not for one they never
// held, lost when they were emptied, or discarded while it ran, nor for a note of older books
// that named no session.
TEST_F(EntryStoreTimesheetNotes, TheBooksSpeakForSessionsTheyHoldOrRemovedForGood) {
    const auto known = [&](std::initializer_list<int> sessions) {
        QList<QString> ids;
        for (const int n : sessions)
            ids << uuid(n);
        return store->idsKnownToSheets(ids);
    };
    const auto reopenAs = [&](int version, const QString& change) {
        const QString path = store->filePath();
        store.reset();
        {
            SQLiteDatabase db(path);
            db.execute(QStringLiteral("DROP TRIGGER entries_removed;\n"
                                      "DROP TABLE removed_sessions;\n") +
                       change + QStringLiteral("PRAGMA user_version = %1;").arg(version));
        }
        store = std::make_unique<EntryStore>(path);
    };
    store->save(session(1, 1000, 2000));
    store->save(session(2, 3000, 4000));
    store->purge(uuid(2)); // before the noting began
    store->save(session(8, 4000, std::nullopt));
    store->purge(uuid(8)); // discarded while it ran
    watchFor(kFolderOne);
    store->save(session(3, 5000, 6000));
    store->save(session(4, 7000, 8000));
    store->deleteEntry(uuid(3));
    store->purge(uuid(4));
    const QSet<QString> speaksFor{uuid(1), uuid(2), uuid(3), uuid(4)};
    EXPECT_EQ(known({1, 2, 3, 4, 5, 8}), speaksFor);
    // A hand-in takes the notes in, in any folder: the removals stay known.
    store->forgetTimesheetNotes(kFolderOne, store->timesheetNotes().upTo);
    ASSERT_THAT(noted(), IsEmpty());
    EXPECT_EQ(known({1, 2, 3, 4, 5, 8}), speaksFor);

    store->eraseEverything();
    EXPECT_THAT(known({1, 2, 3, 4, 5}), IsEmpty());

    // Books noted by an older version: their notes named starts only.
    store->save(session(6, 9000, 9500));
    reopenAs(7, QStringLiteral("DROP TRIGGER entries_timesheet_insert;\n"
                               "DROP TRIGGER entries_timesheet_delete;\n"
                               "DROP TRIGGER entries_timesheet_update;\n"
                               "ALTER TABLE timesheet_changes DROP COLUMN id;\n"
                               "INSERT INTO timesheet_changes (started_at) VALUES (4000);\n"));
    EXPECT_THAT(noted(), ElementsAre(4000, 9000));
    EXPECT_THAT(known({2, 5}), IsEmpty());
    store->purge(uuid(6));
    EXPECT_EQ(known({6}), QSet<QString>{uuid(6)});

    // Books that kept a removal only in its note keep it for good once opened.
    store->save(session(7, 9600, 9700));
    reopenAs(8,
             QStringLiteral("DELETE FROM entries WHERE id = '%1';\n"
                            "INSERT INTO timesheet_changes (started_at, id) VALUES (9600, '%1');\n")
                 .arg(uuid(7)));
    store->forgetTimesheetNotes(kFolderOne, store->timesheetNotes().upTo);
    EXPECT_EQ(known({5, 6, 7}), (QSet<QString>{uuid(6), uuid(7)}));
}

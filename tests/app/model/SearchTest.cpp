/*
 * Sets a query or range on the model, moves the virtual clock past the typing pause, waits for the
 * search and compares the results with what was saved in the store. Two tests hook the store's
 * statements to hold a search halfway, so that later text, first matches or a failed read meet it
 * while it is stuck. The totals tests skip the search: they hand results straight to the model and
 * check the project rows, client rows and span derived from them.
 */
#include "Fixtures.h"
#include "ModelHarness.h"
#include "Settle.h"

#include "common/Records.h"

#include <QSemaphore>
#include <QThread>
#include <gmock/gmock.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace vok;
using namespace vok::testing;
using vok::test::ids;
using vok::test::session;
using vok::test::uuid;

namespace {

constexpr double kOneHour = 3600;
constexpr double kOneDay = 86400;

// Each test saves sessions straight into the store and then searches through the model. Ids are
// made from small numbers, so an expected list can be read against the sessions saved.
class SearchTest : public ModelTest {
protected:
    // A finished hour of work on a project, `daysAgo` before now.
    static TimeEntry work(int n, double daysAgo, const QString& note,
                          const QString& serial = QStringLiteral("P-1")) {
        // Fractions of a day are allowed: 0.1 days ago means 8,640 seconds before Wednesday
        // morning.
        const Instant start = kWednesdayMorning - daysAgo * kOneDay;
        return session({.id = uuid(n),
                        .startedAt = start,
                        .endedAt = start + kOneHour,
                        .projectSerial = serial,
                        .note = note});
    }

    // Lets the pause run out and waits for the search it starts.
    void searchSettles() {
        // The clock has to move first: while the pause still runs no search has begun, and the
        // wait below could end at once with the old results in place.
        time->advance(AppModel::searchPauseSeconds);
        ASSERT_TRUE(settle([&] { return !model->isSearching(); }));
    }
};

TEST_F(SearchTest, KeystrokesWithinThePauseMakeOneSearchForTheLastText) {
    model->store()->saveAll({work(1, 1, QStringLiteral("facade")),
                             work(2, 2, QStringLiteral("floor plan")),
                             work(3, 3, QStringLiteral("fa\u00e7ade drawings"))});
    // Counted from here on, so each search adds two changes: one as it begins and one as it ends.
    auto searches = countSignal(*model, &AppModel::isSearchingChanged);

    // The five texts take half a second in all, longer than the pause itself. A pause that ran on
    // from the first letter, instead of starting anew with each one, would begin a search in the
    // middle of the typing.
    for (const char* typed : {"f", "fa", "fac", "faca", "facade"}) {
        model->setSearchQuery(QString::fromUtf8(typed));
        time->advance(0.1);
    }
    EXPECT_EQ(*searches, 0) << "no search while typing goes on";
    // The last text is now 0.16 seconds old. The test therefore holds only for a pause longer than
    // the 0.1 seconds between letters and no longer than 0.16.
    time->advance(0.06);
    ASSERT_TRUE(settle([&] { return !model->isSearching(); }));

    // This also shows that a search did take place, since the wait above is met just as well when
    // none has begun.
    EXPECT_EQ(*searches, 2) << "one search: on, then off";
    // The accented note is found by the plain spelling, and the newer session comes first.
    EXPECT_EQ(ids(model->searchResults()), (QStringList{uuid(1), uuid(3)}));
    // The pauses cut short by later letters must not stay behind as sleepers on the clock.
    EXPECT_EQ(time->pendingSleeps(), 0);
}

TEST_F(SearchTest, TheSameQueryAgainSearchesAgainWithoutTellingObservers) {
    model->store()->save(work(1, 1, QStringLiteral("facade")));
    model->setSearchQuery(QStringLiteral("facade"));
    searchSettles();
    ASSERT_EQ(model->searchResults().size(), 1);

    // Saved past the model, so that the repeated query has something new to find.
    model->store()->save(work(2, 2, QStringLiteral("facade")));
    // Counting starts after the first query, which was a real change and may be announced.
    auto queryChanges = countSignal(*model, &AppModel::searchQueryChanged);
    auto rangeChanges = countSignal(*model, &AppModel::searchRangeChanged);
    model->setSearchQuery(QStringLiteral("facade"));
    searchSettles();
    EXPECT_EQ(model->searchResults().size(), 2);

    model->store()->save(work(3, 3, QStringLiteral("facade")));
    // Setting the range it already has must search again just as setting the same text does, and
    // as quietly.
    model->setSearchRange(model->searchRange());
    searchSettles();
    EXPECT_EQ(model->searchResults().size(), 3);
    EXPECT_EQ(*queryChanges, 0);
    EXPECT_EQ(*rangeChanges, 0);
}

TEST_F(SearchTest, BlankQueriesEmptyTheResultsWithoutAskingTheStore) {
    model->store()->saveAll(
        {work(1, 1, QStringLiteral("facade")), work(2, 2, QStringLiteral("line\nbreak"))});
    // Whether the store was asked is read from isSearchingChanged: a blank query must empty the
    // results without the model ever showing itself as searching.
    struct Case {
        QString query;
        bool asksTheStore;
    };
    // Spaces, a tab, a no-break space and the empty text count as blank. A line break does not: it
    // is text that a note can hold, as the second session's note does.
    for (const Case& c : {Case{QStringLiteral("   "), false}, Case{QStringLiteral(" \t "), false},
                          Case{QStringLiteral("\u00a0"), false}, Case{QStringLiteral(""), false},
                          Case{QStringLiteral("\n"), true}}) {
        SCOPED_TRACE(c.query.toStdString());
        model->setSearchQuery(QStringLiteral("facade"));
        searchSettles();
        // Each case starts from one shown result, so that empty results afterwards prove they were
        // cleared.
        ASSERT_EQ(model->searchResults().size(), 1);

        auto searches = countSignal(*model, &AppModel::isSearchingChanged);
        model->setSearchQuery(c.query);
        searchSettles();
        EXPECT_EQ(*searches > 0, c.asksTheStore);
        // For the line break only the asking is checked, not what it finds.
        if (!c.asksTheStore) {
            EXPECT_TRUE(model->searchResults().isEmpty());
        }
    }
}

TEST_F(SearchTest, ASlowSearchNeverOutlivesTheFieldsLaterText) {
    struct Case {
        const char* name;
        QString later;
        QStringList shown;
    };
    // The old query would find session 1, which none of the cases may show: whatever the held
    // search brings back has to be dropped.
    const Case cases[] = {
        {"the field emptied", QString(), {}},
        {"blanks typed over it", QStringLiteral("  "), {}},
        {"a newer query", QStringLiteral("floor"), {uuid(2)}},
    };
    model->store()->saveAll(
        {work(1, 1, QStringLiteral("facade")), work(2, 2, QStringLiteral("floor plan"))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so its text and results cannot pass for this one's.
        model->setSearchQuery(QString());
        searchSettles();

        // The store holds the first search on its worker, at its first read, until released.
        // The index keeper's thread, known by the write each of its steps begins, goes on; so
        // does every statement that is no read, such as the data version the keeper asks the
        // store's connection for while it holds the store's lock, which a step begun before
        // this hook was set asks for unknown.
        auto gate = std::make_shared<QSemaphore>();
        // The hook runs on other threads, so it shares ownership of the gate, the flag and the
        // thread list instead of referring to variables of this loop.
        auto held = std::make_shared<std::atomic<bool>>(false);
        struct Keepers {
            std::mutex mutex;
            std::set<std::thread::id> ids;
        };
        auto keepers = std::make_shared<Keepers>();
        model->store()->setStatementHook([gate, held, keepers](const QString& sql) {
            // The test itself runs on the main thread. Were one of its own statements held, nobody
            // would be left to release the gate.
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                return;
            {
                // Several threads may come through the hook at once, so the set needs the lock.
                // The block ends before the gate is waited at; a held search that kept the lock
                // would stop the other threads too.
                std::lock_guard lock(keepers->mutex);
                if (sql.startsWith(QLatin1String("BEGIN IMMEDIATE")))
                    keepers->ids.insert(std::this_thread::get_id());
                // Once a thread has begun a write it stays in the set, so its later reads pass as
                // well.
                if (keepers->ids.contains(std::this_thread::get_id()))
                    return;
            }
            if (!sql.startsWith(QLatin1String("SELECT")))
                return;
            // The exchange gives false to the first read alone, so one thread waits and one
            // release is enough. Reads after it, such as those of the newer query, are not
            // stopped.
            if (!held->exchange(true))
                gate->acquire();
        });
        model->setSearchQuery(QStringLiteral("facade"));
        time->advance(AppModel::searchPauseSeconds);
        // Without this wait the later text could arrive before the first search had reached the
        // store, and its pause would simply be replaced.
        ASSERT_TRUE(settle([&] { return held->load(); }));

        model->setSearchQuery(c.later);
        // The later text's pause runs out while the old search is still held, so the old one
        // finishes last or at least after being replaced.
        time->advance(AppModel::searchPauseSeconds);
        gate->release();
        // Waiting for isSearching alone would not do: it may already be false while the released
        // worker still has a result to deliver.
        EXPECT_TRUE(vok::testing::settleWorkers());
        VirtualTime::drain();
        // The hook must be gone before the next case, whose clearing search should run freely.
        model->store()->setStatementHook({});

        EXPECT_EQ(ids(model->searchResults()), c.shown);
        EXPECT_FALSE(model->isSearching());
    }
}

TEST_F(SearchTest, TheRangeLimitsHowFarBackAndOlderMatchesAreOffered) {
    // Two within the last three months, one a year ago.
    model->store()->saveAll(
        {work(1, 1, QStringLiteral("facade")), work(2, 60, QStringLiteral("facade")),
         work(3, 365, QStringLiteral("facade")), work(4, 2, QStringLiteral("roof"))});

    EXPECT_FALSE(run(model->hasOlderMatches())) << "no query";
    // No range has been set yet, so this also checks the one the model starts with: the session 60
    // days back is shown, the one a year back is not.
    model->setSearchQuery(QStringLiteral("facade"));
    searchSettles();
    EXPECT_EQ(ids(model->searchResults()), (QStringList{uuid(1), uuid(2)}));
    EXPECT_TRUE(run(model->hasOlderMatches()));

    model->setSearchRange(SearchRange::week);
    searchSettles();
    EXPECT_EQ(ids(model->searchResults()), (QStringList{uuid(1)}));
    // Now the session 60 days back is outside the range as well, though it was shown a moment ago.
    EXPECT_TRUE(run(model->hasOlderMatches()));

    model->setSearchRange(SearchRange::all);
    searchSettles();
    EXPECT_EQ(model->searchResults().size(), 3);
    EXPECT_FALSE(run(model->hasOlderMatches())) << "all time has nothing older";

    model->setSearchRange(SearchRange::threeMonths);
    model->setSearchQuery(QStringLiteral("roof"));
    searchSettles();
    // The year-old session does not count, because it holds another word than the query.
    EXPECT_FALSE(run(model->hasOlderMatches())) << "everything found is shown";
}

TEST_F(SearchTest, ASearchGivesAtMostFiveThousandAndOlderMatchesCountsNoFurther) {
    // 5,002 matches in the last days and two more a year ago.
    QList<TimeEntry> many;
    // The sessions lie a thousandth of a day apart, 86.4 seconds, going back from one day to about
    // six. All of them are within the range, so it is the limit that cuts the list and not the
    // range.
    for (int n = 0; n < AppModel::searchLimit + 2; ++n)
        many << work(n + 1, 1 + n / 1000.0, QStringLiteral("facade"));
    // Numbers far above the loop's last, 5002, so no id is used twice.
    many << work(9001, 365, QStringLiteral("facade")) << work(9002, 366, QStringLiteral("facade"));
    model->store()->saveAll(many);

    model->setSearchQuery(QStringLiteral("facade"));
    searchSettles();
    ASSERT_EQ(model->searchResults().size(), AppModel::searchLimit);
    EXPECT_EQ(model->searchResults().first().id, uuid(1)) << "the newest are kept";
    // Two older matches do exist, but the list is already full and a wider range could not add to
    // it.
    EXPECT_FALSE(run(model->hasOlderMatches()));
}

TEST_F(SearchTest, AShortSearchShowsItsFirstMatchesWhileItWalksOnOrSaysWhyItStopped) {
    struct Case {
        const char* name;
        bool fails;
        QStringList shown;
    };
    const Case cases[] = {
        {"walks on", false, {uuid(1), uuid(3000)}},
        {"a read fails", true, {}},
    };
    // The newest session and the oldest of 3,000 hold the needle, more than one block apart.
    QList<TimeEntry> sessions;
    // A tenth of a day apart, the sessions reach back 300 days, which is why the range is set to
    // all time below: the older match would otherwise be left out.
    for (int n = 1; n <= 3000; ++n)
        sessions << work(n, n / 10.0,
                         n == 1 || n == 3000 ? QStringLiteral("facade") : QStringLiteral("roof"));
    model->store()->saveAll(sessions);
    model->setSearchRange(SearchRange::all);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model->setSearchQuery(QString());
        searchSettles();

        // The walk is held on its worker as it reads its second block, until released.
        auto gate = std::make_shared<QSemaphore>();
        auto held = std::make_shared<std::atomic<bool>>(false);
        const bool fails = c.fails;
        model->store()->setStatementHook([gate, held, fails](const QString& sql) {
            // The order of the conditions matters: the flag is set only when a statement off the
            // main thread reads the second block, so no other statement can use up the one hold.
            if (QThread::currentThread() == QCoreApplication::instance()->thread() ||
                !sql.contains(QLatin1String("started_at <= ?3")) || held->exchange(true))
                return;
            gate->acquire();
            // Thrown only after the release, so the first match is on show before the read fails
            // and the test can see it being taken away again.
            if (fails)
                throw SQLiteDatabase::Error(QStringLiteral("disk I/O error"));
        });
        model->setSearchQuery(QStringLiteral("fa"));
        time->advance(AppModel::searchPauseSeconds);
        // Both are needed: the walk may be held before its first match has reached the model on
        // the main thread.
        ASSERT_TRUE(settle([&] { return held->load() && !model->searchResults().isEmpty(); }));
        EXPECT_EQ(ids(model->searchResults()), QStringList{uuid(1)});
        EXPECT_TRUE(model->isSearching());

        gate->release();
        ASSERT_TRUE(settle([&] { return !model->isSearching(); }));
        model->store()->setStatementHook({});
        // Walking on adds the oldest session behind the newest; a failure leaves nothing, not even
        // the match shown before.
        EXPECT_EQ(ids(model->searchResults()), c.shown);
        // A search that could not read the books says so instead of showing what it had.
        EXPECT_EQ(model->searchError().has_value(), c.fails);
    }
}

// --- What the search screen derives from the results ---

class SearchTotalsTest : public SearchTest {
protected:
    void SetUp() override {
        // Known to the tracker under names that differ from the sessions' own.
        model->store()->mergeProjects({test::project({.serial = QStringLiteral("P-1"),
                                                      .name = QStringLiteral("Museum"),
                                                      .clientName = QStringLiteral("City")}),
                                       test::project({.serial = QStringLiteral("P-2"),
                                                      .name = QStringLiteral("School"),
                                                      .clientName = QStringLiteral("City")}),
                                       test::project({.serial = QStringLiteral("P-9"),
                                                      .name = QStringLiteral("Old"),
                                                      .isActive = false})});
        // The projects went into the store directly, so the tracker has to read them anew to know
        // them.
        model->tracker()->reload();
    }

    // An internal session has no project number and no client; its description stands in the
    // project's name. The flag is set afterwards, on the finished entry.
    static TimeEntry internal(int n, Instant start, double seconds, const QString& description) {
        TimeEntry entry = session({.id = uuid(n),
                                   .startedAt = start,
                                   .endedAt = start + seconds,
                                   .projectSerial = QString(),
                                   .projectName = description,
                                   .clientName = QString()});
        entry.isInternal = true;
        return entry;
    }
    static TimeEntry on(int n, const QString& serial, Instant start, double seconds,
                        const QString& name = QStringLiteral("Website"),
                        const QString& client = QStringLiteral("Acme")) {
        return session({.id = uuid(n),
                        .startedAt = start,
                        .endedAt = start + seconds,
                        .projectSerial = serial,
                        .projectName = name,
                        .clientName = client});
    }
};

// Seven sessions give five rows: P-1 and P-9 have two sessions each and share a row, while the two
// internal ones stay apart although both are called Admin.
TEST_F(SearchTotalsTest, ProjectRowsGroupByNumberWithInternalSessionsEachAlone) {
    const Instant t = kWednesdayMorning - 10 * kOneDay;
    model->setSearchResults({
        internal(1, t + 9 * kOneHour, 1800, QStringLiteral("Admin")),
        on(2, QStringLiteral("P-9"), t + 8 * kOneHour, 600, QStringLiteral("Renamed"),
           QStringLiteral("Newer client")),
        on(3, QStringLiteral("P-1"), t + 7 * kOneHour, 3600),
        internal(4, t + 6 * kOneHour, 1800, QStringLiteral("Admin")),
        on(5, QStringLiteral("P-9"), t + 5 * kOneHour, 600, QStringLiteral("Old"),
           QStringLiteral("Older client")),
        on(6, QStringLiteral("P-1"), t + 4 * kOneHour, 3600),
        on(7, QStringLiteral("P-2"), t + 3 * kOneHour, 1200),
    });

    const QList<ProjectTotal> rows = model->searchTotalsByProject();
    ASSERT_EQ(rows.size(), 5);
    // Largest first; the equal internal rows and the equal P-9 and P-2 rows keep the order of
    // their newest sessions.
    EXPECT_EQ(rows[0].id(), QStringLiteral("P-1"));
    // Two sessions of 3,600 seconds each.
    EXPECT_EQ(rows[0].total, 7200);
    EXPECT_EQ(rows[0].project.name, QStringLiteral("Museum")) << "the tracker's project";
    EXPECT_EQ(ids(rows[0].entries), (QStringList{uuid(3), uuid(6)}));

    // With no project number to go by, an internal row takes its session's id.
    EXPECT_EQ(rows[1].id(), uuid(1));
    EXPECT_EQ(rows[2].id(), uuid(4));
    EXPECT_EQ(rows[1].project.name, QStringLiteral("Admin"));
    EXPECT_EQ(rows[1].total, 1800);

    EXPECT_EQ(rows[3].id(), QStringLiteral("P-9"));
    EXPECT_EQ(rows[3].total, 1200);
    // Archived, so unknown to the tracker: made from the newest session, and active.
    EXPECT_EQ(rows[3].project.name, QStringLiteral("Renamed"));
    EXPECT_EQ(rows[3].project.clientName, QStringLiteral("Newer client"));
    EXPECT_TRUE(rows[3].project.isActive);
    // The virtual clock has not moved since the rows were made, so the times can be compared
    // exactly.
    EXPECT_EQ(rows[3].project.createdAt, time->now());

    EXPECT_EQ(rows[4].id(), QStringLiteral("P-2"));
    EXPECT_EQ(rows[4].total, 1200);
}

TEST_F(SearchTotalsTest, ARowListsItsSessionsLatestFirstWhateverTheResultsOrder) {
    const Instant t = kWednesdayMorning - 10 * kOneDay;
    model->setSearchResults({on(1, QStringLiteral("P-1"), t, 60),
                             on(2, QStringLiteral("P-1"), t + 2 * kOneHour, 60),
                             on(3, QStringLiteral("P-1"), t + kOneHour, 60)});
    const QList<ProjectTotal> rows = model->searchTotalsByProject();
    ASSERT_EQ(rows.size(), 1);
    // Handed over as 1, 2, 3 with starts at zero, two and one hours after t, so neither the given
    // order nor its reverse would pass.
    EXPECT_EQ(ids(rows[0].entries), (QStringList{uuid(2), uuid(3), uuid(1)}));
}

TEST_F(SearchTotalsTest, ARunningSessionCountsUpToTheTrackersClock) {
    TimeEntry running = on(1, QStringLiteral("P-1"), kWednesdayMorning - 600, 0);
    // No end means the session is still running, so its length depends on the moment it is
    // measured at.
    running.endedAt.reset();
    model->setSearchResults({running});
    model->tracker()->reload(); // the tracker's clock now reads the current time
    time->advance(100);         // and has not moved on since

    // It started 600 seconds before the reload. Measured by the current time it would be 700.
    EXPECT_EQ(model->searchTotalsByProject().value(0).total, 600);
    EXPECT_EQ(model->searchTotalsByClient().value(0).total, 600);
}

TEST_F(SearchTotalsTest, ClientRowsNameInternalTimeAndFallBackToTheProjectName) {
    const Instant t = kWednesdayMorning - 10 * kOneDay;
    model->setSearchResults({
        internal(1, t + 9 * kOneHour, 600, QStringLiteral("Admin")),
        internal(2, t + 8 * kOneHour, 600, QStringLiteral("Training")),
        on(3, QStringLiteral("P-5"), t + 7 * kOneHour, 300, QStringLiteral("Shed"),
           QStringLiteral("Internal")),
        on(4, QStringLiteral("P-1"), t + 6 * kOneHour, 3600, QStringLiteral("Museum"),
           QStringLiteral("City")),
        on(5, QStringLiteral("P-2"), t + 5 * kOneHour, 1800, QStringLiteral("School"),
           QStringLiteral("City")),
        on(6, QStringLiteral("P-1"), t + 4 * kOneHour, 600, QStringLiteral("Museum"),
           QStringLiteral("City")),
        // No client: filed under the project's name, which here is also a client's name.
        on(7, QStringLiteral("P-7"), t + 3 * kOneHour, 900, QStringLiteral("Acme"), QString()),
        on(8, QStringLiteral("P-8"), t + 2 * kOneHour, 100, QStringLiteral("Website"),
           QStringLiteral("Acme")),
    });

    struct Row {
        QString name;
        double total;
        int projects;
    };
    // City is 3600 + 1800 + 600, with P-1 counted once for its two sessions. Internal is 600 + 600
    // + 300: the client that bears that name joins the internal sessions, which share one empty
    // number. Acme is 900 + 100, from two projects.
    const std::vector<Row> expected{{QStringLiteral("City"), 6000, 2},
                                    {QStringLiteral("Internal"), 1500, 2},
                                    {QStringLiteral("Acme"), 1000, 2}};
    const QList<AppModel::ClientTotal> rows = model->searchTotalsByClient();
    ASSERT_EQ(rows.size(), qsizetype(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].name.toStdString());
        EXPECT_EQ(rows[qsizetype(i)].name, expected[i].name);
        EXPECT_EQ(rows[qsizetype(i)].total, expected[i].total);
        EXPECT_EQ(rows[qsizetype(i)].projects, expected[i].projects);
    }
}

TEST_F(SearchTotalsTest, TheSpanRunsFromTheEarliestToTheLatestStart) {
    // Nothing has been searched for yet: the totals are empty lists and the span has no value.
    EXPECT_TRUE(model->searchTotalsByProject().isEmpty());
    EXPECT_TRUE(model->searchTotalsByClient().isEmpty());
    EXPECT_EQ(model->searchResultSpan(), std::nullopt);

    const Instant t = kWednesdayMorning - 10 * kOneDay;
    model->setSearchResults({on(1, QStringLiteral("P-1"), t + kOneDay, 60),
                             on(2, QStringLiteral("P-2"), t + 3 * kOneDay, 60),
                             on(3, QStringLiteral("P-1"), t, 60)});
    // The results are out of order on purpose, so taking the first and last would fail. The upper
    // end is the latest start; that session's 60 seconds are not added.
    EXPECT_EQ(model->searchResultSpan(), (AppModel::ResultSpan{.from = t, .to = t + 3 * kOneDay}));
}

} // namespace

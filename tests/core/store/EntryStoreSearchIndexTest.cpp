// The search index against the folded scan it stands in for: the same sessions, in the same
// order, for texts in many scripts and queries full of the index's own query syntax.
#include "StoreTestSupport.h"

#include "model/Search.h"
#include "model/SearchRange.h"
#include "store/EntryStore.h"
#include "store/SearchIndex.h"
#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <QTemporaryDir>
#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace vok;
using namespace vok::test;

namespace {

constexpr Instant kIndexNow = 1'800'000'000;

// Searched without the index: every live session newest first, equal starts in rowid order,
// each tested by the session's own rule.
QList<TimeEntry> scanned(SQLiteDatabase& db, EntryStore& store, const QString& query,
                         std::optional<Instant> start, int limit) {
    const Search::Needle needle(query);
    QList<TimeEntry> found;
    db.forEachRow(QStringLiteral("SELECT id FROM entries WHERE deleted_at IS NULL AND started_at "
                                 ">= ?1 ORDER BY started_at DESC, rowid;"),
                  {start.value_or(-std::numeric_limits<double>::infinity())},
                  [&](const SQLiteDatabase::Row& row) {
                      const std::optional<TimeEntry> entry = store.entry(row.text(0));
                      if (entry && entry->matches(needle))
                          found.append(*entry);
                      return found.size() < limit;
                  });
    return found;
}

// The index is brought up to date by the test itself, at the points it chooses.
struct SearchIndexFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    std::unique_ptr<EntryStore> store =
        std::make_unique<EntryStore>(path, EntryStore::IndexBuild::onRequest);
    SQLiteDatabase db{path};

    // The searches that went through the index.
    int indexed = 0;

    SearchIndexFixture() { countIndexed(); }

    void countIndexed() {
        store->setStatementHook([this](const QString& sql) {
            if (sql.contains(QStringLiteral("entry_search MATCH")))
                ++indexed;
        });
    }
    void reopen() {
        store.reset();
        store = std::make_unique<EntryStore>(path, EntryStore::IndexBuild::onRequest);
        countIndexed();
    }
    // Takes every change in and finishes any build.
    void catchUp() {
        while (store->stepSearchIndex(1000)) {
        }
    }
};

} // namespace

TEST_F(SearchIndexFixture, FindsWhatTheFoldedScanFindsInTheSameOrder) {
    const QString texts[] = {QStringLiteral("Caf\u00E9 M\u00FCller"),
                             QStringLiteral("CAFE MULLER"),
                             QStringLiteral("Stra\u00DFe 12"),
                             QStringLiteral("\uFF21\uFF22\uFF23 Fullwidth"),
                             QStringLiteral("\u6771\u4EAC\u30BF\u30EF\u30FC\u8A2D\u8A08"),
                             QStringLiteral("\U0001F3D7\uFE0F site \U0001F6A7 work"),
                             QStringLiteral("P-2024.17"),
                             QStringLiteral("He said \"hi\" (twice)"),
                             QStringLiteral("a*b - c: NEAR AND OR NOT ^col"),
                             QStringLiteral("e\u0301te\u0301"),
                             QStringLiteral("line one\nline two"),
                             QStringLiteral("LOCAL:acme"),
                             QStringLiteral("\u03A9 ohm \u03A3\u0391\u03A3"),
                             QStringLiteral("Ab\u0345c"),
                             QString()};
    const int count = static_cast<int>(std::size(texts));
    // Saved in shuffled order, so rowids and starts disagree; three sessions share each
    // second, in an order of their own, and some starts are equal.
    std::vector<int> order(count * count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (const int i : order) {
        const int a = i / count;
        const int b = i % count;
        const double fraction[] = {0.9, 0.1, 0.5};
        const Instant start =
            kIndexNow - 3600.0 * (i / 3) - 7200 + (i % 7 == 0 ? 0.5 : fraction[i % 3]);
        TimeEntry e = session(i + 1, start, start + 600);
        e.projectSerial = texts[(a + b) % count];
        e.clientName = texts[a];
        e.projectName = texts[b];
        e.note = texts[(a * 3 + b) % count];
        e.machineName = texts[(a + 2 * b) % count];
        e.isInternal = (a + b) % 5 == 0;
        e.task = QStringLiteral("Design");
        store->save(e);
    }
    // Starts far outside any real history share the first or last second of the index.
    const Instant farStarts[] = {-1e10, 1e10, -1e10 + 0.5, 1e10 - 0.5, -1e10};
    for (int n = 0; n < int(std::size(farStarts)); ++n) {
        TimeEntry e = session(1000 + n, farStarts[n], farStarts[n] + 600);
        e.note = texts[n];
        store->save(e);
    }
    for (int n = 5; n <= count * count; n += 11)
        store->deleteEntry(uuid(n));

    const QString queries[] = {QStringLiteral("caf\u00E9"),
                               QStringLiteral("CAFE"),
                               QStringLiteral("mull"),
                               QStringLiteral("M\u00FCLLER"),
                               QStringLiteral("strasse"),
                               QStringLiteral("STRASSE 1"),
                               QStringLiteral("\uFF41\uFF42\uFF43"),
                               QStringLiteral("abc f"),
                               QStringLiteral("\u6771\u4EAC\u30BF"),
                               QStringLiteral("\u30EF\u30FC\u8A2D"),
                               QStringLiteral("\u30BF\u30EF"),
                               QStringLiteral("\U0001F3D7\uFE0F"),
                               QStringLiteral("\U0001F6A7 w"),
                               QStringLiteral("site"),
                               QStringLiteral("2024.1"),
                               QStringLiteral("p-20"),
                               QStringLiteral("\"hi\""),
                               QStringLiteral("said \""),
                               QStringLiteral("(twice)"),
                               QStringLiteral("a*b"),
                               QStringLiteral("- c:"),
                               QStringLiteral("NEAR"),
                               QStringLiteral("and or"),
                               QStringLiteral("^col"),
                               QStringLiteral("\"\"\""),
                               QStringLiteral("*"),
                               QStringLiteral("ete"),
                               QStringLiteral("\u00E9t\u00E9"),
                               QStringLiteral("one\nline"),
                               QStringLiteral("local"),
                               QStringLiteral("acme"),
                               QStringLiteral("\u03C3\u03B1\u03C3"),
                               QStringLiteral("ohm"),
                               QStringLiteral("abc"),
                               QStringLiteral("  12  "),
                               QStringLiteral("design"),
                               QStringLiteral("xyz"),
                               QStringLiteral("e"),
                               QStringLiteral("ab")};
    const std::optional<Instant> weekStart =
        SearchRange(SearchRange::week).start(kIndexNow, Calendar::current());
    ASSERT_TRUE(weekStart);
    const auto findsAsTheScan = [&] {
        for (const QString& query : queries) {
            SCOPED_TRACE(query.toStdString());
            const QList<TimeEntry> all = scanned(db, *store, query, std::nullopt, 100'000);
            const bool indexable = Search::Needle(query).folded.toUcs4().size() >= 3;
            indexed = 0;
            EXPECT_EQ(store->search(query, SearchRange::all, kIndexNow, 100'000), all);
            EXPECT_EQ(store->search(query, SearchRange::all, kIndexNow, 3), all.mid(0, 3));
            EXPECT_EQ(store->search(query, SearchRange::week, kIndexNow, 100'000),
                      scanned(db, *store, query, weekStart, 100'000));
            EXPECT_EQ(indexed > 0, indexable);
        }
    };
    // Every session read as it is, noted as changed since the index's last fold; then
    // through the index alone.
    {
        SCOPED_TRACE("noted");
        findsAsTheScan();
    }
    catchUp();
    findsAsTheScan();
}

TEST_F(SearchIndexFixture, BooksWithoutTheIndexOrWithOneFromAnotherFoldGetItMadeAgain) {
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 40; ++n) {
        TimeEntry e = session(n, kIndexNow - 3600.0 * n, kIndexNow - 3600.0 * n + 600);
        e.note = n % 2 ? QStringLiteral("Fa\u00E7ade") : QStringLiteral("roof");
        sessions.append(e);
    }
    store->saveAll(sessions);
    const QList<TimeEntry> expected = scanned(db, *store, QStringLiteral("facade"), {}, 5000);
    ASSERT_EQ(expected.size(), 20);
    store.reset();

    const auto reopenedFinds = [&] {
        reopen();
        indexed = 0;
        const QList<TimeEntry> found =
            store->search(QStringLiteral("FACADE"), SearchRange::all, kIndexNow, 5000);
        EXPECT_EQ(indexed, 1);
        store.reset();
        return found;
    };
    // Books of the version before the index.
    db.transaction([&] {
        SearchIndex::drop(db);
        db.execute(QStringLiteral("PRAGMA user_version = 5;"));
    });
    EXPECT_EQ(reopenedFinds(), expected);

    // An index made by a build that folded otherwise: emptied here, so only a new one finds.
    db.execute(QStringLiteral("INSERT INTO entry_search (entry_search) VALUES ('delete-all');"
                              "UPDATE meta SET value = 'older' WHERE key = 'search_index';"));
    EXPECT_EQ(reopenedFinds(), expected);
}

TEST_F(SearchIndexFixture, SessionsTheIndexNamesWronglyAreSetAside) {
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 3; ++n) {
        TimeEntry e = session(n, kIndexNow - 3600.0 * n, kIndexNow - 3600.0 * n + 600);
        e.note = QStringLiteral("facade");
        sessions.append(e);
    }
    store->saveAll(sessions);
    catchUp();
    const std::int64_t first = scalar(db, QStringLiteral("SELECT rowid FROM entries WHERE id = '") +
                                              uuid(1) + QStringLiteral("';"))
                                   .toLongLong();
    // The first session also under a later and an earlier start, and a row that is gone.
    for (const std::int64_t key :
         {SearchIndex::key(kIndexNow - 10, first), SearchIndex::key(kIndexNow - 36000, first),
          SearchIndex::key(kIndexNow - 5, first + 100)})
        db.run(QStringLiteral("INSERT INTO entry_search (rowid, text) VALUES (?1, 'facade');"),
               {key});

    const QList<TimeEntry> expected = scanned(db, *store, QStringLiteral("facade"), {}, 5000);
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(store->search(QStringLiteral("facade"), SearchRange::all, kIndexNow, 5000), expected);
    EXPECT_EQ(store->search(QStringLiteral("facade"), SearchRange::all, kIndexNow, 1),
              expected.mid(0, 1));
}

namespace {

QStringList foundIds(EntryStore& store, const QString& query) {
    QStringList ids;
    for (const TimeEntry& e : store.search(query, SearchRange::all, kIndexNow, 100))
        ids.append(e.id);
    return ids;
}

} // namespace

TEST_F(SearchIndexFixture, SessionsChangedByAnotherProgramAreFoundAsTheyAreNow) {
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 5; ++n) {
        TimeEntry e = session(n, kIndexNow - 3600.0 * n, kIndexNow - 3600.0 * n + 600);
        e.note = QStringLiteral("Lighthouse keeper");
        sessions.append(e);
    }
    store->saveAll(sessions);
    catchUp();
    ASSERT_EQ(foundIds(*store, QStringLiteral("lighthouse")).size(), 5);

    // Edited, deleted for good, deleted softly and added, by a program without Vok's functions.
    runOutside(path,
               QStringLiteral("UPDATE entries SET note = 'Harbour master' WHERE id = '") + uuid(1) +
                   QStringLiteral("';\nDELETE FROM entries WHERE id = '") + uuid(2) +
                   QStringLiteral("';\nUPDATE entries SET deleted_at = 1 WHERE id = '") + uuid(3) +
                   QStringLiteral("';\nUPDATE entries SET started_at = started_at - 60 "
                                  "WHERE id = '") +
                   uuid(4) +
                   QStringLiteral("';\nINSERT INTO entries (id, machine_name, started_at, "
                                  "ended_at, project_serial, project_name, note, "
                                  "created_at, updated_at) VALUES ('") +
                   uuid(6) + QStringLiteral("', 'Mac', ") + QString::number(kIndexNow - 60) +
                   QStringLiteral(", NULL, 'P-1', 'Harbour', 'Lighthouse lamp', 1, 1);"));

    const QStringList lighthouse{uuid(6), uuid(4), uuid(5)};
    const QStringList harbourMaster{uuid(1)};
    // The open store reads the changed rows as they are now, and so does the next opening,
    // and so does the index once it took them in.
    const auto findsThemAsTheyAreNow = [&] {
        indexed = 0;
        EXPECT_EQ(foundIds(*store, QStringLiteral("lighthouse")), lighthouse);
        EXPECT_EQ(foundIds(*store, QStringLiteral("harbour master")), harbourMaster);
        EXPECT_EQ(foundIds(*store, QStringLiteral("keeper")), (QStringList{uuid(4), uuid(5)}));
        EXPECT_EQ(indexed, 3);
    };
    findsThemAsTheyAreNow();
    reopen();
    findsThemAsTheyAreNow();
    catchUp();
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM entry_search_changes;")),
              QStringLiteral("0"));
    findsThemAsTheyAreNow();
}

TEST_F(SearchIndexFixture, BooksWhoseTriggersCalledVoksFunctionsAreWritableByAnyProgram) {
    TimeEntry e = session(1, kIndexNow - 3600, kIndexNow - 3000);
    e.note = QStringLiteral("Lighthouse");
    store->save(e);
    store.reset();
    // Triggers as an earlier layout made them, calling a function only Vok registers.
    db.execute(QStringLiteral(
        "DROP TRIGGER entries_search_update;\n"
        "CREATE TRIGGER entries_search_update AFTER UPDATE ON entries BEGIN\n"
        "INSERT INTO entry_search (rowid, text) SELECT vok_search_key(new.started_at, "
        "new.rowid), vok_search_text(new.project_serial, new.client_name, new.project_name, "
        "new.note, new.machine_name);\nEND;\n"
        "UPDATE meta SET value = '1 unicode 15.0 qt 24' WHERE key = 'search_index';"));

    reopen();
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE sql LIKE "
                                        "'%vok_search%';")),
              QStringLiteral("0"));
    runOutside(path, QStringLiteral("UPDATE entries SET note = 'Harbour';"));
    EXPECT_EQ(foundIds(*store, QStringLiteral("harbour")), QStringList{uuid(1)});
    EXPECT_TRUE(foundIds(*store, QStringLiteral("lighthouse")).isEmpty());
}

TEST_F(SearchIndexFixture, AnIndexBuiltInStepsGoesOnWhereItStoppedWhileSearchesScan) {
    // More sessions than an opening indexes at once.
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 6000; ++n) {
        TimeEntry e = session(n, kIndexNow - 60.0 * n, kIndexNow - 60.0 * n + 30);
        e.note = n % 7 == 0 ? QStringLiteral("Lighthouse") : QStringLiteral("Quay");
        sessions.append(e);
    }
    store->saveAll(sessions);
    const auto nextRow = [&] {
        return scalar(db, QStringLiteral("SELECT value FROM meta WHERE key = "
                                         "'search_index_next';"));
    };
    catchUp();
    store.reset();
    // A build of another fold: this one starts over, after opening.
    db.execute(QStringLiteral("UPDATE meta SET value = 'older' WHERE key = 'search_index';"));
    reopen();
    EXPECT_FALSE(store->isSearchIndexReady());
    EXPECT_EQ(nextRow(), QStringLiteral("0"));

    QList<TimeEntry> expected = scanned(db, *store, QStringLiteral("lighthouse"), {}, 5000);
    ASSERT_EQ(expected.size(), 857);
    indexed = 0;
    EXPECT_EQ(store->search(QStringLiteral("lighthouse"), SearchRange::all, kIndexNow, 5000),
              expected);
    EXPECT_EQ(indexed, 0); // read every session meanwhile

    // The old index is cleared first, then the build begins.
    while (nextRow() == QStringLiteral("0"))
        ASSERT_TRUE(store->stepSearchIndex(500));
    const QString reached = nextRow();
    EXPECT_GT(reached.toLongLong(), 0);
    // A step cut short keeps nothing, and a new opening goes on from the last whole step.
    store->setStatementHook([](const QString& sql) {
        if (sql.startsWith(QStringLiteral("INSERT INTO entry_search (rowid")))
            throw SQLiteDatabase::Error(QStringLiteral("killed"));
    });
    // The steps between merge the index's runs; the next build step is cut short.
    bool killed = false;
    for (int n = 0; n < 20 && !killed; ++n) {
        try {
            store->stepSearchIndex(500);
        } catch (const SQLiteDatabase::Error&) {
            killed = true;
        }
    }
    EXPECT_TRUE(killed);
    reopen();
    EXPECT_EQ(nextRow(), reached);

    // Sessions changed on both sides of the step reached so far are found as they are.
    TimeEntry early = sessions[0];   // low rowid: already indexed
    TimeEntry late = sessions[5999]; // not reached yet
    early.note = QStringLiteral("Lighthouse");
    late.note = QStringLiteral("Lighthouse");
    store->save(early);
    store->save(late);
    catchUp();
    EXPECT_TRUE(store->isSearchIndexReady());
    expected = scanned(db, *store, QStringLiteral("lighthouse"), {}, 5000);
    ASSERT_EQ(expected.size(), 859);
    indexed = 0;
    EXPECT_EQ(store->search(QStringLiteral("lighthouse"), SearchRange::all, kIndexNow, 5000),
              expected);
    EXPECT_EQ(indexed, 1);
}

// Many small steps, each followed by saves that change what the index holds, make many runs
// for FTS5 to merge while its entries are taken out and put back: the index stays whole and
// answers as the scan does.
TEST_F(SearchIndexFixture, AnIndexBuiltInSmallStepsAmongSavesStaysWhole) {
    const QString words[] = {QStringLiteral("facade"), QStringLiteral("meeting"),
                             QStringLiteral("review"), QStringLiteral("drawing"),
                             QStringLiteral("permit"), QStringLiteral("kitchen"),
                             QStringLiteral("garden"), QStringLiteral("office")};
    std::mt19937 random(11);
    const auto note = [&] {
        QStringList picked;
        for (int n = 1 + int(random() % 5); n > 0; --n)
            picked.append(words[random() % std::size(words)]);
        return picked.join(u' ');
    };
    // More sessions than an opening indexes at once.
    QList<TimeEntry> sessions;
    for (int n = 1; n <= 5200; ++n) {
        // Starts out of rowid order, as sessions entered later for earlier days are.
        const Instant start = kIndexNow - 3600.0 * double(random() % 20000);
        TimeEntry e = session(n, start, start + 600);
        e.note = note();
        sessions.append(e);
    }
    store->saveAll(sessions);
    catchUp();
    store.reset();
    db.execute(QStringLiteral("UPDATE meta SET value = 'older' WHERE key = 'search_index';"));
    reopen();
    ASSERT_FALSE(store->isSearchIndexReady());

    const auto changeSome = [&] {
        for (int i = 0; i < 2; ++i) {
            TimeEntry& e = sessions[qsizetype(random() % sessions.size())];
            e.note = note();
            store->save(e);
        }
    };
    // Saves after every step keep work waiting: the build runs till the index is whole.
    while (!store->isSearchIndexReady()) {
        store->stepSearchIndex(20);
        changeSome();
    }
    for (int i = 0; i < 100; ++i) {
        changeSome();
        store->stepSearchIndex(1 + int(random() % 4));
    }

    EXPECT_NO_THROW(db.execute(QStringLiteral(
        "INSERT INTO entry_search (entry_search, rank) VALUES ('integrity-check', 0);")));
    for (const QString& needle :
         {QStringLiteral("facade"), QStringLiteral("review permit"), QStringLiteral("kit")}) {
        const QList<TimeEntry> expected = scanned(db, *store, needle, {}, 5000);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(store->search(needle, SearchRange::all, kIndexNow, 5000), expected)
            << needle.toStdString();
    }
}

TEST_F(SearchIndexFixture, TextsHoldingANulAreFoundWholeThroughTheIndex) {
    const QChar nul(u'\0');
    struct Case {
        QString note;
        QString query;
        bool found;
    };
    const Case cases[] = {
        {QStringLiteral("meet") + nul + QStringLiteral("ing"), QStringLiteral("ing"), true},
        {QStringLiteral("meet") + nul + QStringLiteral("ing"), QStringLiteral("meet"), true},
        {QStringLiteral("meet") + nul + QStringLiteral("ing"), QStringLiteral("meeting"), false},
        {nul + QStringLiteral("Caf\u00E9 plans"), QStringLiteral("cafe pl"), true},
        {QStringLiteral("a") + nul + nul + QStringLiteral("quayside"), QStringLiteral("quays"),
         true},
        // The fields after the note are read on.
        {QStringLiteral("x") + nul, QStringLiteral("dockyard"), true},
    };
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        TimeEntry e = session(n, kIndexNow - 3600.0 * n, kIndexNow - 3600.0 * n + 600);
        e.note = c.note;
        e.machineName = QStringLiteral("Dockyard-") + QString::number(n);
        store->save(e);
    }
    catchUp();
    n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        const QString id = uuid(++n);
        const QList<TimeEntry> all = scanned(db, *store, c.query, std::nullopt, 100);
        indexed = 0;
        const QList<TimeEntry> found = store->search(c.query, SearchRange::all, kIndexNow, 100);
        EXPECT_EQ(indexed, 1);
        EXPECT_EQ(found, all);
        EXPECT_EQ(
            std::any_of(found.begin(), found.end(), [&](const TimeEntry& e) { return e.id == id; }),
            c.found);
    }
}

// The store's hot paths on ten years of one person's books: 100,000 sessions and 2,000
// projects, generated once per run in a temporary folder.
#include "model/Project.h"
#include "model/SearchRange.h"
#include "model/TimeEntry.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"

#include <QHash>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>

using namespace vok;

namespace {

constexpr int kSessions = 100'000;
constexpr int kProjects = 2'000;
constexpr int kClients = 300;
constexpr Instant kFirstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
constexpr int kDays = 3652;                  // ten years
// A fixed "now" at the end of the books, so durations and searches do not depend on the day of the
// run.
constexpr Instant kNow = kFirstDay + kDays * 86400.0;

const Calendar& calendar() {
    static const Calendar c = Calendar::gregorian(QTimeZone(QByteArrayLiteral("Europe/Amsterdam")));
    return c;
}

// Makes an upper-case UUID with the version digit 4 and the variant digit 8 fixed. It draws from
// the caller's generator, so a fixed seed gives the same ids in every run. Each part is padded
// with zeros, or small values would shorten the text.
QString uuidText(std::mt19937_64& random) {
    std::uniform_int_distribution<std::uint64_t> bits;
    const std::uint64_t a = bits(random);
    const std::uint64_t b = bits(random);
    return QStringLiteral("%1-%2-4%3-8%4-%5")
        .arg(a >> 32, 8, 16, QLatin1Char('0'))
        .arg((a >> 16) & 0xFFFF, 4, 16, QLatin1Char('0'))
        .arg(a & 0xFFF, 3, 16, QLatin1Char('0'))
        .arg(b >> 52, 3, 16, QLatin1Char('0'))
        .arg(b & 0xFFFFFFFFFFFF, 12, 16, QLatin1Char('0'))
        .toUpper();
}

// Owns the temporary folder and fills the database in it. The store used for filling is local to
// the constructor, so the file is closed before a benchmark opens it by path. The folder goes when
// the object is destroyed.
struct Books {
    QTemporaryDir dir;
    QString path;

    Books() {
        path = dir.filePath(QStringLiteral("vok.sqlite3"));
        std::mt19937_64 random(42);
        EntryStore store(path);

        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        QList<Project> projects;
        for (int i = 0; i < kProjects; ++i) {
            Project p;
            p.serial = QStringLiteral("P%1").arg(15000 + i);
            p.name = QStringLiteral("Project %1 %2").arg(i).arg(QLatin1String(words[i % 12]));
            p.clientName = QStringLiteral("Client %1").arg(i % kClients);
            // Every fifth project is inactive: 400 of the 2,000.
            p.isActive = i % 5 != 0;
            p.createdAt = kFirstDay + i * 1000.0;
            p.updatedAt = p.createdAt;
            projects.append(p);
        }
        store.mergeProjects(projects);

        QList<TimeEntry> sessions;
        sessions.reserve(kSessions);
        std::uniform_int_distribution<int> pick(0, kProjects - 1);
        std::uniform_int_distribution<int> word(0, 11);
        // Spreads the sessions evenly over the period: 3,652 days over 100,000 sessions is about
        // 3,155 seconds each, or some 27 a day. A session fills 90% of its slot, about 47 minutes,
        // so none overlap and the last ends before kNow.
        const double spacing = kDays * 86400.0 / kSessions;
        for (int i = 0; i < kSessions; ++i) {
            const Project& p = projects[pick(random)];
            TimeEntry e;
            e.id = uuidText(random);
            e.machineName = QStringLiteral("Studio Mac");
            e.startedAt = kFirstDay + i * spacing;
            e.endedAt = e.startedAt + 0.9 * spacing;
            e.pausedSeconds = i % 7 == 0 ? 300 : 0;
            e.projectSerial = p.serial;
            e.projectName = p.name;
            e.clientName = p.clientName;
            e.isInternal = i % 50 == 0;
            // Internal sessions belong to no project or client, so the values copied just above
            // are cleared again. This concerns one in 50, or 2,000 in all.
            if (e.isInternal) {
                e.projectSerial.clear();
                e.clientName.clear();
                e.projectName = QStringLiteral("Administration");
            }
            // A third of the sessions have no note. The others get two random words and their own
            // number, so no two notes are equal.
            e.note = i % 3 == 0 ? QString()
                                : QStringLiteral("%1 %2 #%3")
                                      .arg(QLatin1String(words[word(random)]),
                                           QLatin1String(words[word(random)]))
                                      .arg(i);
            e.task = QStringLiteral("Design");
            e.createdAt = e.startedAt;
            // Only the newest 500 sessions still wait for upload.
            e.uploadedAt =
                i < kSessions - 500 ? std::optional<Instant>(*e.endedAt + 600) : std::nullopt;
            // Sessions 1, 101, 201 and so on are marked as deleted, 1,000 in all. They stay in the
            // file, so queries for live sessions have rows to skip. None of them is internal, as
            // those are multiples of 50.
            if (i % 100 == 1)
                e.deletedAt = *e.endedAt + 60;
            sessions.append(std::move(e));
        }
        store.saveAll(sessions);
    }
};

// Generated on the first call and shared by all benchmarks, so one that writes to the file changes
// what later ones read.
Books& books() {
    static Books b;
    return b;
}

void BM_OpenAndMigrateUpToDateFile(benchmark::State& state) {
    // The first call generates the books, so it must stay outside the loop. That also leaves the
    // file fully migrated before the first timed opening.
    const QString path = books().path;
    for (auto _ : state) {
        auto store = std::make_unique<EntryStore>(path);
        // Closing the store is left out of the time, so that only opening counts.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenAndMigrateUpToDateFile)->Unit(benchmark::kMillisecond);

void BM_DaySessions(benchmark::State& state) {
    EntryStore store(books().path);
    int day = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Noon UTC is 13:00 or 14:00 in Amsterdam, so the moment is well inside the intended day
        // in summer and in winter. After the last day the count starts again at the first.
        const Instant noon = kFirstDay + (day++ % kDays) * 86400.0 + 43200;
        found += store.entries(noon, calendar()).size();
    }
    // Divided by the number of iterations, so this shows the average found per query.
    state.counters["sessions"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DaySessions)->Unit(benchmark::kMicrosecond);

void BM_MonthSessions(benchmark::State& state) {
    EntryStore store(books().path);
    int month = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Walks through the 120 months of the books and then starts over, so no single month is
        // favoured.
        const Instant from = calendar().addingMonths(kFirstDay, month++ % 120);
        const Instant to = calendar().addingMonths(from, 1);
        found += store.entries(from, to).size();
    }
    state.counters["sessions"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MonthSessions)->Unit(benchmark::kMicrosecond);

// A year of the history (about 10,000 sessions) read and totalled per project, as the
// history's totals and each project's usage are made.
void BM_YearSessionsTotalledByProject(benchmark::State& state) {
    EntryStore store(books().path);
    int year = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Steps through the ten years in turn: pass 10 reads the first year again.
        const Instant from = calendar().addingMonths(kFirstDay, 12 * (year++ % 10));
        const Instant to = calendar().addingMonths(from, 12);
        const QList<TimeEntry> sessions = store.entries(from, to);
        QHash<QString, double> totals;
        for (const TimeEntry& e : sessions)
            totals[e.isInternal ? QString() : e.projectSerial] += e.duration(kNow);
        // Keeps the compiler from removing the totals, which nothing else uses.
        benchmark::DoNotOptimize(totals);
        found += static_cast<std::size_t>(sessions.size());
    }
    state.counters["sessions"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_YearSessionsTotalledByProject)->Unit(benchmark::kMillisecond);

void BM_TrackedDays(benchmark::State& state) {
    EntryStore store(books().path);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.trackedDays(calendar()));
}
BENCHMARK(BM_TrackedDays)->Unit(benchmark::kMillisecond);

// A client most sessions do not have, a word in many notes, and a text found nowhere (the
// whole history is searched), each through the search index.
void BM_SearchLimit200(benchmark::State& state) {
    // The benchmark's argument, 0 to 2, picks the query. "client 17" occurs in the names Client 17
    // and Client 170 to Client 179, so 11 of the 300 clients contain it.
    static const QString queries[] = {QStringLiteral("client 17"), QStringLiteral("facade"),
                                      QStringLiteral("nowhere to be found")};
    const QString& query = queries[state.range(0)];
    state.SetLabel(query.toStdString());
    EntryStore store(books().path);
    (void)store.search(query, SearchRange::all, kNow, 200);
    // The search just above ran untimed, so the loop measures repeated searches in a store that
    // has already been searched once.
    for (auto _ : state)
        benchmark::DoNotOptimize(store.search(query, SearchRange::all, kNow, 200));
}
BENCHMARK(BM_SearchLimit200)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The first search of a freshly opened store: a text found nowhere through the search index,
// and two letters found nowhere, which the index cannot answer, so the store reads and folds
// every live session and keeps them. The counter is the heap the store holds afterwards.
void BM_FirstSearchAfterOpening(benchmark::State& state) {
    const QString query =
        state.range(0) == 0 ? QStringLiteral("nowhere to be found") : QStringLiteral("zq");
    state.SetLabel(query.toStdString());
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<EntryStore>(books().path);
        // Read after opening, so the memory the open store itself takes is not counted.
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->search(query, SearchRange::all, kNow, 200));
        state.PauseTiming();
        // The search result is already freed by now, so the difference is what the store kept.
        // Both readings are converted before subtracting, because the unsigned difference would
        // wrap to a huge number if the heap had shrunk.
        held = static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before);
        store.reset();
        state.ResumeTiming();
    }
    state.counters["heldMB"] = held / 1e6;
}
// Each of the five iterations opens a new store, since only the first search of a store is of
// interest.
BENCHMARK(BM_FirstSearchAfterOpening)
    ->DenseRange(0, 1)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The tracker saves between searches: each search then first reads the changed row again.
void BM_SearchAfterASave(benchmark::State& state) {
    EntryStore store(books().path);
    std::mt19937_64 random(11);
    // A session without an end, so it is still running. It starts at kNow, after all the generated
    // ones.
    TimeEntry open;
    open.id = uuidText(random);
    open.machineName = QStringLiteral("Studio Mac");
    open.startedAt = kNow;
    open.projectSerial = QStringLiteral("P15001");
    open.projectName = QStringLiteral("Project 1");
    open.clientName = QStringLiteral("Client 1");
    open.createdAt = kNow;
    const QString query = QStringLiteral("nowhere to be found");
    (void)store.search(query, SearchRange::all, kNow, 200);
    for (auto _ : state) {
        // Pausing and resuming by turns makes each save change the row. Saving it unchanged would
        // not force the same work on the next search.
        if (open.pausedAt)
            open.resume(open.startedAt + 120);
        else
            open.pause(open.startedAt + 60);
        store.save(open);
        benchmark::DoNotOptimize(store.search(query, SearchRange::all, kNow, 200));
    }
    // Removes the extra session, so the shared books are left as they were for the benchmarks that
    // follow.
    store.purge(open.id);
}
BENCHMARK(BM_SearchAfterASave)->Unit(benchmark::kMillisecond);

// One save is one transaction; the median of many single saves.
void BM_SaveOneSession(benchmark::State& state) {
    // The function is entered again for each repetition, and static keeps the store open
    // throughout. The books are complete before this store is, so at exit the store is closed
    // first and the folder removed after it.
    static EntryStore store(books().path);
    static std::mt19937_64 random(7);
    // Static too, so the session remembers whether it is paused. A new one for each repetition
    // would only ever be paused and never resumed. Its id comes from the generator above, which
    // must therefore be declared first.
    static TimeEntry open = [] {
        TimeEntry e;
        e.id = uuidText(random);
        e.machineName = QStringLiteral("Studio Mac");
        e.startedAt = kNow;
        e.projectSerial = QStringLiteral("P15001");
        e.projectName = QStringLiteral("Project 1");
        e.clientName = QStringLiteral("Client 1");
        e.createdAt = kNow;
        return e;
    }();
    for (auto _ : state) {
        // Pause and resume the running session, as the tracker saves it.
        if (open.pausedAt)
            open.resume(open.startedAt + 120);
        else
            open.pause(open.startedAt + 60);
        store.save(open);
    }
}
// With one save per repetition, the reported median is that of 300 separate saves rather than of
// averages. The single results are not printed.
BENCHMARK(BM_SaveOneSession)
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

// By default the benchmarks run in the order they are registered. The save benchmark leaves its
// session in the shared books, so it belongs last.
BENCHMARK_MAIN();

// Books changed by another program (the sqlite3 shell, a script) and books whose search index
// another Unicode version made, at 100,000 and 1,000,000 sessions, through the model as the
// program runs it: the open (what the tray item waits for), a Start, and the longest stall of
// the main thread from then until the search index has caught up, measured by a timer that
// ticks every millisecond. Each figure beside the same steps on untouched books in the same
// run (arm 0), its floor.
#include "BenchLargeBooks.h"
#include "app/model/AppModel.h"
#include "app/model/SerialQueue.h"
#include "store/SQLiteDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

using namespace vok;

namespace {

using bench::LargeBooks;
using bench::largeBooks;
using bench::TenYears;

constexpr Instant kNow = TenYears::now;

// Ticks every millisecond and keeps the longest gap between two ticks: a stall of the main
// thread's event loop.
class Heartbeat {
public:
    Heartbeat() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double longestMs() {
        tick();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs SQL on a connection of SQLite alone, as the sqlite3 shell would: none of Vok's
// functions are registered on it.
void plainExec(const QString& path, const QString& sql) {
    sqlite3* handle = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(handle, 60'000);
    sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(handle);
}

// Another program renames the computer of every session: each one changes what the index
// holds for it.
void changeEverySession(const QString& path) {
    plainExec(path, QStringLiteral("UPDATE entries SET machine_name = CASE machine_name WHEN "
                                   "'Desk' THEN 'Desk 2' ELSE 'Desk' END;"));
}

// Whether the index holds everything: no change waits to be taken in and no build is under
// way (read on a connection of its own).
bool caughtUp(const QString& path) {
    SQLiteDatabase db(path);
    bool pending = true;
    db.forEachRow(QStringLiteral("SELECT EXISTS (SELECT 1 FROM entry_search_changes) OR EXISTS "
                                 "(SELECT 1 FROM meta WHERE key = 'search_index_building');"),
                  {}, [&](const SQLiteDatabase::Row& row) {
                      pending = row.integer(0) != 0;
                      return false;
                  });
    return !pending;
}

// Turns the event loop until the index has caught up, or for `most` seconds.
void runUntilCaughtUp(const QString& path, double most) {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (caughtUp(path) || double(waited.elapsed()) / 1000 > most)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

const Project kProject{.serial = QStringLiteral("P15007"),
                       .name = QStringLiteral("Project 7 permit"),
                       .clientName = QStringLiteral("Client 7"),
                       .updatedAt = TenYears::firstDay,
                       .createdAt = TenYears::firstDay};

// With the program running, another program changed every session; then Start. Timed: the
// Start on the main thread; counted: the longest stall of the main thread from the Start
// until the index has caught up (at most ten minutes), the main thread's CPU time in the
// Start, and the time until the index caught up.
void BM_StartAfterOutsideChange(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const bool changed = state.range(1) != 0;
    books.buildIndex();
    double gap = 0, cpu = 0, caught = 0;
    for (auto _ : state) {
        auto model = books.openModel();
        SerialQueue::waitForLocalWork(600'000);
        runUntilCaughtUp(books.path, 600);
        if (changed)
            changeEverySession(books.path);
        Heartbeat heartbeat;
        QElapsedTimer whole;
        whole.start();
        const double cpuBefore = threadCpuMs();
        QCoro::waitFor(model->start(kProject));
        const double took = double(whole.nsecsElapsed()) / 1e9;
        cpu = threadCpuMs() - cpuBefore;
        runUntilCaughtUp(books.path, 600);
        caught = double(whole.nsecsElapsed()) / 1e9;
        gap = heartbeat.longestMs();
        state.SetIterationTime(took);
        QCoro::waitFor(model->stop());
        model.reset();
        SerialQueue::waitForLocalWork(600'000);
    }
    state.counters["longest_gap_ms"] = gap;
    state.counters["start_cpu_ms"] = cpu;
    state.counters["caught_up_s"] = caught;
    state.SetLabel(changed ? "every session changed outside" : "untouched");
}
BENCHMARK(BM_StartAfterOutsideChange)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same change taken in by the index's own steps of a given size (the last: in one step,
// as a write took it in before), on a store of its own without pauses: the whole fold and its
// longest step.
void BM_FoldAfterOutsideChange(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const int rows = int(state.range(1));
    books.buildIndex();
    double longest = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        changeEverySession(books.path);
        EntryStore store(books.path, EntryStore::IndexBuild::onRequest);
        state.ResumeTiming();
        longest = 0;
        steps = 0;
        for (bool more = true; more; ++steps) {
            QElapsedTimer step;
            step.start();
            more = store.stepSearchIndex(rows);
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        }
    }
    state.counters["steps"] = steps;
    state.counters["longest_step_ms"] = longest;
}
BENCHMARK(BM_FoldAfterOutsideChange)
    ->ArgsProduct({{100'000}, {250, 2000, std::numeric_limits<int>::max()}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Books changed while the program was not running (arm 1), or whose index another Unicode
// version made (arm 2), beside untouched books (arm 0). Timed: the open, from the model's
// making to its running session read (the tray item's wait); counted: the longest stall of
// the main thread after it, till the index has caught up (at most `most` seconds), when a
// second launch's call would find it busy.
void openAfter(benchmark::State& state, const std::function<void(LargeBooks&)>& change,
               double most) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    books.buildIndex();
    double gap = 0;
    for (auto _ : state) {
        change(books);
        QElapsedTimer opening;
        opening.start();
        auto model = books.openModel();
        const double took = double(opening.nsecsElapsed()) / 1e9;
        Heartbeat heartbeat;
        runUntilCaughtUp(books.path, most);
        gap = heartbeat.longestMs();
        state.SetIterationTime(took);
        model.reset();
        SerialQueue::waitForLocalWork(600'000);
        // What the open left to the background is finished outside the figures.
        books.indexed = caughtUp(books.path);
        books.buildIndex();
    }
    state.counters["longest_gap_after_ms"] = gap;
}

void BM_OpenAfterOutsideChange(benchmark::State& state) {
    const bool changed = state.range(1) != 0;
    openAfter(
        state,
        [changed](LargeBooks& books) {
            if (changed)
                changeEverySession(books.path);
        },
        600);
    state.SetLabel(changed ? "every session changed outside" : "untouched");
}
BENCHMARK(BM_OpenAfterOutsideChange)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The index of another Unicode version is replaced; its new build takes long at a million
// sessions, so the stalls are watched for the first ten seconds.
void BM_OpenAfterUnicodeUpgrade(benchmark::State& state) {
    const bool upgraded = state.range(1) != 0;
    openAfter(
        state,
        [upgraded](LargeBooks& books) {
            if (upgraded)
                plainExec(books.path, QStringLiteral("UPDATE meta SET value = '2 unicode 14.0 qt "
                                                     "14' WHERE key = 'search_index';"));
        },
        10);
    state.SetLabel(upgraded ? "index of another Unicode version" : "untouched");
}
BENCHMARK(BM_OpenAfterUnicodeUpgrade)
    ->ArgsProduct({{100'000, 1'000'000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ScopedClock clock(kNow);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The model's search and export on ten years of one person's books: 100,000 sessions over
// 2,000 projects, generated once per run into the model's data folder. Each run goes through
// the model as the screens use it: a search from the query's assignment to its written
// results plus both totals, and a day's export from the fetch to the file and the message.
//
// Then the first search after opening, on books of 100,000 and 1,000,000 sessions opened
// afresh for each run (also with their file out of the system's cache), beside SQLite's own
// LIKE scan for the same query on a fresh connection; what the search index costs the open
// that finds it missing, its build in the background and a search while it is built; and what
// keeping it costs a start and a stop.
#include "BenchLargeBooks.h"
#include "Tracker.h"
#include "app/model/AppModel.h"
#include "app/model/SavedFile.h"
#include "app/model/SerialQueue.h"
#include "store/SQLiteDatabase.h"
#include "store/SearchIndex.h"
#include "support/Calendar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <limits>
#include <malloc.h>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace vok;

namespace {

using bench::NoFileManager;
using bench::SaveTo;

using bench::LargeBooks;
using bench::largeBooks;
using bench::TenYears;

constexpr Instant kFirstDay = TenYears::firstDay;
constexpr Instant kNow = TenYears::now;

struct Computer {
    TenYears& books = TenYears::shared();
    QTemporaryDir& dir = books.dir;

    std::unique_ptr<AppModel> makeModel() {
        Desktop desktop{.sleeper = std::make_shared<bench::NoPause>(),
                        .dialogs =
                            std::make_shared<SaveTo>(dir.filePath(QStringLiteral("day.csv"))),
                        .workspace = std::make_shared<NoFileManager>()};
        auto model = std::make_unique<AppModel>(books.defaults, desktop, books.dataFolder);
        model->tracker()->reload();
        return model;
    }
};

Computer& computer() {
    static Computer c;
    return c;
}

// Sets the query and waits until the search it starts has written its results; returns how
// long after the assignment the first of them were shown (none: the whole wait).
double search(AppModel& model, const QString& query) {
    bool done = false;
    QElapsedTimer asked;
    asked.start();
    std::optional<double> shown;
    const auto finished = QObject::connect(&model, &AppModel::isSearchingChanged, &model,
                                           [&] { done = !model.isSearching(); });
    const auto results = QObject::connect(&model, &AppModel::searchResultsChanged, &model, [&] {
        if (!shown && !model.searchResults().isEmpty())
            shown = double(asked.nsecsElapsed()) / 1e6;
    });
    model.setSearchQuery(query);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(finished);
    QObject::disconnect(results);
    return shown.value_or(double(asked.nsecsElapsed()) / 1e6);
}

// A word in many notes over all time (capped at 5,000), and a client over the default three
// months.
void BM_SearchWithTotals(benchmark::State& state) {
    const bool everything = state.range(0) == 0;
    const QString query = everything ? QStringLiteral("facade") : QStringLiteral("client 17");
    auto model = computer().makeModel();
    model->setSearchRange(everything ? SearchRange::all : SearchRange::threeMonths);
    search(*model, query);
    std::size_t rows = 0;
    for (auto _ : state) {
        search(*model, query);
        rows += std::size_t(model->searchTotalsByProject().size());
        rows += std::size_t(model->searchTotalsByClient().size());
    }
    state.SetLabel(query.toStdString());
    state.counters["results"] = double(model->searchResults().size());
    benchmark::DoNotOptimize(rows);
}
BENCHMARK(BM_SearchWithTotals)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// The parts of a search on their own: the store's query, and the totals worked out from its
// results.
void BM_StoreSearchAlone(benchmark::State& state) {
    auto model = computer().makeModel();
    const QString query = QStringLiteral("facade");
    (void)model->store()->search(query, SearchRange::all, kNow, AppModel::searchLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            model->store()->search(query, SearchRange::all, kNow, AppModel::searchLimit));
}
BENCHMARK(BM_StoreSearchAlone)->Unit(benchmark::kMillisecond);

void BM_TotalsAlone(benchmark::State& state) {
    auto model = computer().makeModel();
    model->setSearchResults(model->store()->search(QStringLiteral("facade"), SearchRange::all, kNow,
                                                   AppModel::searchLimit));
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->searchTotalsByProject());
        benchmark::DoNotOptimize(model->searchTotalsByClient());
    }
}
BENCHMARK(BM_TotalsAlone)->Unit(benchmark::kMillisecond);

void BM_ExportDay(benchmark::State& state) {
    auto model = computer().makeModel();
    model->setHistoryDay(Calendar::current().startOfDay(kFirstDay + 2000 * 86400.0 + 43200));
    for (auto _ : state)
        QCoro::waitFor(model->exportSessions(ExportScope::day, EntryExporter::Format::csv));
    state.SetLabel(model->status() ? model->status()->text.toStdString() : std::string());
}
BENCHMARK(BM_ExportDay)->Unit(benchmark::kMillisecond);

// What writing the file costs the export of a day on its own.
void BM_WriteDayFileAlone(benchmark::State& state) {
    const QString path = computer().dir.filePath(QStringLiteral("alone.csv"));
    const QByteArray bytes(4000, 'x');
    for (auto _ : state)
        writeFileAtomically(path, bytes);
}
BENCHMARK(BM_WriteDayFileAlone)->Unit(benchmark::kMillisecond);

// The floor under any durable atomic write on this disk: 1 KB written to a temporary file,
// flushed with fsync and renamed into place, with nothing else.
void BM_BareWriteFsyncRename(benchmark::State& state) {
    const QByteArray path = computer().dir.filePath(QStringLiteral("bare.csv")).toLocal8Bit();
    const QByteArray temporary = path + ".part";
    const std::string bytes(1000, 'x');
    for (auto _ : state) {
        const int fd =
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool written = fd >= 0 &&
                             ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) &&
                             ::fsync(fd) == 0;
        if ((fd >= 0 && ::close(fd) != 0) || !written ||
            ::rename(temporary.constData(), path.constData()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_BareWriteFsyncRename)->Unit(benchmark::kMillisecond);

// --- The first search after opening ---

// The queries: a word in many notes over all time (capped at 5,000), a client over the
// default three months, one project's number over all time; two letters (which the index
// cannot answer) over the default three months and over all time; three letters, the
// shortest the index answers, over all time; and two letters no session holds, over all time
// (the longest walk a short needle takes).
struct Query {
    QString text;
    SearchRange range;
};
const Query kQueries[] = {{QStringLiteral("facade"), SearchRange::all},
                          {QStringLiteral("client 17"), SearchRange::threeMonths},
                          {QStringLiteral("P15017"), SearchRange::all},
                          {QStringLiteral("mo"), SearchRange::threeMonths},
                          {QStringLiteral("mo"), SearchRange::all},
                          {QStringLiteral("fac"), SearchRange::all},
                          {QStringLiteral("qx"), SearchRange::all}};
constexpr std::int64_t kQueryCount = std::size(kQueries);

// Heap in use, SQLite's page caches included.
double heapMB() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
}

// The first open of the new version on books without the index: the migration prepares an
// empty index and leaves its build to the background, so the open waits for none of it.
void BM_OpenMigratingToTheIndex(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        books.unindex();
        state.ResumeTiming();
        auto store = std::make_unique<EntryStore>(books.path, EntryStore::IndexBuild::onRequest);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenMigratingToTheIndex)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The build after that open in steps of 2,000 sessions, each its own transaction, taken on
// request: the whole build, and the longest step.
void BM_IndexBuildInBackground(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    double longest = 0;
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        books.unindex();
        auto store = std::make_unique<EntryStore>(books.path, EntryStore::IndexBuild::onRequest);
        state.ResumeTiming();
        longest = 0;
        steps = 0;
        QElapsedTimer step;
        for (bool more = true; more; ++steps) {
            step.start();
            more = store->stepSearchIndex(2000);
            longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
        }
        state.PauseTiming();
        store.reset();
        books.indexed = true;
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["longest_step_ms"] = longest;
}
BENCHMARK(BM_IndexBuildInBackground)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The build the background does after that open, at its own pace (steps of about 10 ms, each
// followed by a pause as long), while a session is saved every 50 ms, far more often than a
// tracker's pauses and resumes would: how long each save took (the longest is the most a
// write waited for a step), the share of saves that took over 50 ms, how long the longest
// step held the books, and the whole build; then, with the saves stopped, how long the index's
// merges go on and their longest step (a long merge waits for books left quiet). The same loop runs
// with whole reads back to back on a worker, as the model's History and hand-in make them (1), and,
// for the floor, on books whose index is whole (2) for a fixed number of saves. A whole read on a
// worker as History makes one: the days with sessions, through a connection for the read alone.
QList<Instant> wholeRead(const std::shared_ptr<EntryStore>& store) {
    return store->reader()->trackedDays(Calendar::current());
}

enum class BuildArm { building, buildingWithReads, indexed };

void BM_SaveDuringIndexBuild(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const auto arm = BuildArm(state.range(1));
    constexpr std::size_t kIndexedSaves = 600;
    std::vector<double> saves;
    double longestStep = 0;
    int stepsOver50 = 0;
    double build = 0;
    double mergedAfter = 0, longestStepAfter = 0;
    int stepsOver50After = 0;
    int steps = 0;
    std::int64_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (arm == BuildArm::indexed) {
            books.buildIndex();
        } else {
            books.unindex();
            EntryStore migrated(books.path, EntryStore::IndexBuild::onRequest);
        }
        saves.clear();
        longestStep = 0;
        stepsOver50 = 0;
        steps = 0;
        reads = 0;
        state.ResumeTiming();
        QElapsedTimer whole;
        whole.start();
        auto store = std::make_shared<EntryStore>(books.path, EntryStore::IndexBuild::onRequest);
        const auto mainThread = std::this_thread::get_id();
        // How long each step holds the books: from its BEGIN to the checkpoint after its
        // COMMIT, on the store's own builder.
        std::optional<std::chrono::steady_clock::time_point> stepBegun;
        std::thread::id builder;
        store->setStatementHook([&](const QString& sql) {
            if (std::this_thread::get_id() == mainThread)
                return;
            const auto now = std::chrono::steady_clock::now();
            if (sql.startsWith(QLatin1String("BEGIN IMMEDIATE"))) {
                builder = std::this_thread::get_id();
                stepBegun = now;
                ++steps;
            } else if (stepBegun && std::this_thread::get_id() == builder &&
                       sql.startsWith(QLatin1String("PRAGMA wal_checkpoint"))) {
                const double held =
                    std::chrono::duration<double, std::milli>(now - *stepBegun).count();
                longestStep = std::max(longestStep, held);
                stepsOver50 += held > 50;
                stepBegun.reset();
            }
        });
        store->keepSearchIndexInBackground();
        std::atomic<bool> reading = arm == BuildArm::buildingWithReads;
        std::thread reader([&] {
            while (reading) {
                benchmark::DoNotOptimize(wholeRead(store));
                ++reads;
            }
        });
        TimeEntry session{.id = QStringLiteral("5E55C0DE-0000-4000-8000-000000000001"),
                          .machineName = QStringLiteral("Desk"),
                          .startedAt = kNow - 3600,
                          .projectSerial = QStringLiteral("P15007"),
                          .projectName = QStringLiteral("Project 7 permit"),
                          .clientName = QStringLiteral("Client 7"),
                          .task = QStringLiteral("Design"),
                          .createdAt = kNow - 3600,
                          .updatedAt = kNow - 3600};
        const auto more = [&] {
            return arm == BuildArm::indexed ? saves.size() < kIndexedSaves
                                            : !store->isSearchIndexReady();
        };
        while (more()) {
            session.note = QString::number(saves.size());
            QElapsedTimer save;
            save.start();
            store->save(session);
            saves.push_back(double(save.nsecsElapsed()) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        build = double(whole.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        reading = false;
        reader.join();
        if (arm != BuildArm::indexed) {
            // What the keeper still merges once the saves stop, till it has nothing left.
            const double whileSaving = longestStep;
            const int overWhileSaving = stepsOver50;
            longestStep = 0;
            stepsOver50 = 0;
            QElapsedTimer after;
            after.start();
            SQLiteDatabase probe(books.path);
            while (after.elapsed() < 600'000 &&
                   !probe
                        .query<int>(QStringLiteral("SELECT 1 FROM meta WHERE key = "
                                                   "'search_index_merge';"),
                                    {}, [](const SQLiteDatabase::Row&) { return 1; })
                        .isEmpty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mergedAfter = double(after.elapsed()) / 1e3;
            longestStepAfter = longestStep;
            stepsOver50After = stepsOver50;
            longestStep = whileSaving;
            stepsOver50 = overWhileSaving;
        }
        store->purge(session.id);
        store.reset();
        books.indexed = true;
        state.ResumeTiming();
    }
    std::vector<double> sorted = saves;
    std::sort(sorted.begin(), sorted.end());
    const auto over50 =
        std::count_if(sorted.begin(), sorted.end(), [](double ms) { return ms > 50; });
    state.counters["saves"] = double(saves.size());
    state.counters["median_save_ms"] = sorted.empty() ? 0 : sorted[sorted.size() / 2];
    state.counters["longest_save_ms"] = sorted.empty() ? 0 : sorted.back();
    state.counters["over_50ms_pct"] =
        sorted.empty() ? 0 : 100.0 * double(over50) / double(sorted.size());
    if (arm != BuildArm::indexed) {
        state.counters["steps"] = steps;
        state.counters["longest_step_ms"] = longestStep;
        state.counters["steps_over_50ms"] = stepsOver50;
        state.counters["build_s"] = build;
        state.counters["after_build_merged_s"] = mergedAfter;
        state.counters["after_build_longest_step_ms"] = longestStepAfter;
        state.counters["after_build_steps_over_50ms"] = stepsOver50After;
    }
    if (arm == BuildArm::buildingWithReads)
        state.counters["reads"] = double(reads);
    state.SetLabel(arm == BuildArm::building            ? "during the build"
                   : arm == BuildArm::buildingWithReads ? "during the build, whole reads"
                                                        : "indexed books");
}
BENCHMARK(BM_SaveDuringIndexBuild)
    ->Args({100'000, int(BuildArm::building)})
    ->Args({100'000, int(BuildArm::indexed)})
    ->Args({300'000, int(BuildArm::building)})
    ->Args({300'000, int(BuildArm::buildingWithReads)})
    ->Args({1'000'000, int(BuildArm::building)})
    ->Args({1'000'000, int(BuildArm::indexed)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The first search on a store just opened while its index is still being built: it reads
// the sessions newest first instead (the build's progress does not change that until it is
// whole).
void BM_FirstStoreSearchDuringIndexBuild(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const Query& query = kQueries[state.range(1)];
    if (books.indexed)
        books.unindex();
    { EntryStore migrated(books.path, EntryStore::IndexBuild::onRequest); }
    qsizetype results = 0;
    double grown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<EntryStore>(books.path, EntryStore::IndexBuild::onRequest);
        const double before = heapMB();
        state.ResumeTiming();
        results = store->search(query.text, query.range, kNow, AppModel::searchLimit).size();
        state.PauseTiming();
        grown = heapMB() - before;
        store.reset();
        state.ResumeTiming();
    }
    state.SetLabel(query.text.toStdString());
    state.counters["results"] = double(results);
    state.counters["grown_MB"] = grown;
}
BENCHMARK(BM_FirstStoreSearchDuringIndexBuild)
    ->ArgsProduct({{100'000, 1'000'000}, benchmark::CreateDenseRange(0, kQueryCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// The same with the books' file out of the system's cache: what the search reads comes from
// the disk. The file is flushed and dropped from the cache after the model has opened it.
void dropFromSystemCache(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// From the query's assignment to its written results, on books just opened. The model's own
// work at opening, and the closing of the books before, end before the query is set.
void firstSearchAfterOpening(benchmark::State& state, bool fromDisk) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const Query& query = kQueries[state.range(1)];
    books.buildIndex();
    qsizetype results = 0;
    double grown = 0;
    std::vector<double> shown;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = books.openModel();
        model->setSearchRange(query.range);
        SerialQueue::waitForLocalWork(600'000);
        if (fromDisk) {
            dropFromSystemCache(books.path);
            dropFromSystemCache(books.path + QStringLiteral("-wal"));
        }
        const double before = heapMB();
        state.ResumeTiming();
        shown.push_back(search(*model, query.text));
        state.PauseTiming();
        // What the search keeps once it has shown its results.
        grown = heapMB() - before;
        results = model->searchResults().size();
        model.reset();
        SerialQueue::waitForLocalWork(600'000);
        state.ResumeTiming();
    }
    std::sort(shown.begin(), shown.end());
    state.SetLabel(query.text.toStdString());
    state.counters["results"] = double(results);
    state.counters["grown_MB"] = grown;
    state.counters["first_shown_ms"] = shown.empty() ? 0 : shown[shown.size() / 2];
}

void BM_FirstSearchAfterOpening(benchmark::State& state) {
    firstSearchAfterOpening(state, false);
}
BENCHMARK(BM_FirstSearchAfterOpening)
    ->ArgsProduct({{100'000, 1'000'000}, benchmark::CreateDenseRange(0, kQueryCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

void BM_FirstSearchAfterOpeningFromDisk(benchmark::State& state) {
    firstSearchAfterOpening(state, true);
}
BENCHMARK(BM_FirstSearchAfterOpeningFromDisk)
    ->ArgsProduct({{100'000, 1'000'000}, benchmark::CreateDenseRange(0, kQueryCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// The store's part of it: a search on a store just opened, through the whole index.
void BM_FirstStoreSearchAfterOpening(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const Query& query = kQueries[state.range(1)];
    books.buildIndex();
    qsizetype results = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<EntryStore>(books.path);
        state.ResumeTiming();
        results = store->search(query.text, query.range, kNow, AppModel::searchLimit).size();
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetLabel(query.text.toStdString());
    state.counters["results"] = double(results);
}
BENCHMARK(BM_FirstStoreSearchAfterOpening)
    ->ArgsProduct({{100'000, 1'000'000}, benchmark::CreateDenseRange(0, kQueryCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// SQLite's own search for the same query on a fresh connection: LIKE over the same columns,
// newest first, capped as the model caps it.
void BM_SqliteLikeFloor(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const Query& query = kQueries[state.range(1)];
    const QByteArray path = books.path.toUtf8();
    const QByteArray pattern = ('%' + query.text + '%').toUtf8();
    const double from =
        SearchRange(query.range).start(kNow, Calendar::current()).value_or(kDistantPast);
    int rows = 0;
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT id, note FROM entries WHERE deleted_at IS NULL AND "
                           "started_at >= ?2 AND (project_serial LIKE ?1 OR client_name LIKE ?1 "
                           "OR project_name LIKE ?1 OR note LIKE ?1 OR machine_name LIKE ?1) "
                           "ORDER BY started_at DESC LIMIT 5000;",
                           -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, pattern.constData(), int(pattern.size()), SQLITE_STATIC);
        sqlite3_bind_double(statement, 2, from);
        rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW)
            ++rows;
        sqlite3_finalize(statement);
        sqlite3_close(db);
    }
    state.SetLabel(query.text.toStdString());
    state.counters["results"] = double(rows);
}
BENCHMARK(BM_SqliteLikeFloor)
    ->ArgsProduct({{100'000, 1'000'000}, benchmark::CreateDenseRange(0, kQueryCount - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// A start and a stop, each one commit with its flush, on the books with the index (1) and on
// a copy without it (0). Every reading of the clock is ten minutes after the one before. A
// fixed number of runs, so that the flushes counted under strace divide by it.
void BM_StartAndStop(benchmark::State& state) {
    LargeBooks& books = largeBooks(int(state.range(0)));
    const bool indexed = state.range(1) != 0;
    books.buildIndex();
    {
        Instant t = kNow;
        ScopedClock stepping([&t] { return t += 600; });
        const QString& path = indexed ? books.path : books.plainCopy();
        auto store = std::make_shared<EntryStore>(path);
        if (!indexed)
            LargeBooks::dropTriggers(path);
        Tracker tracker(store, QStringLiteral("Desk"));
        tracker.reload();
        const Project project{.serial = QStringLiteral("P15007"),
                              .name = QStringLiteral("Project 7 permit"),
                              .clientName = QStringLiteral("Client 7"),
                              .updatedAt = kFirstDay,
                              .createdAt = kFirstDay};
        for (auto _ : state) {
            tracker.start(project, QStringLiteral("facade details"), QStringLiteral("Design"));
            tracker.stop();
        }
    }
    Clock::set([] { return kNow; });
    state.SetLabel(indexed ? "indexed" : "without the index");
}
BENCHMARK(BM_StartAndStop)
    ->ArgsProduct({{1'000'000}, {1, 0}})
    ->Iterations(200)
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

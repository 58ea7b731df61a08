// Whole-history work through the model as a person starts it, each run on books opened
// afresh: exporting everything as CSV or JSON, the personal summary, exporting and importing
// an hours archive. Books of 100,000 and 1,000,000 sessions are made once per run. SQLite's
// own read of the same rows, on a fresh connection in the same run, is the floor: of every
// row for the archive, of the newest 100,000 for the export and the summary. SQLite's own
// insert of an archive's sessions into a copy of the same books is the import's floor.
//
// The paired benchmarks time the floor and the model in turns, round by round, so that load
// on the machine weighs on both alike: "ratio" is the median of the rounds' model time over
// their floor's (goals: an export within twice its read, an import within 1.5 times its
// insert).
//
// Peak memory ("peak_MB") is the process's high-water mark of resident memory during the
// measured runs, reset before them through /proc/self/clear_refs.
#include "BenchBooks.h"
#include "BenchModelSeams.h"
#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "export/HoursArchive.h"
#include "model/TaskList.h"
#include "store/SearchIndex.h"
#include "support/FreedMemory.h"
#include "support/Uuid.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vok;

namespace {

using bench::NoFileManager;
using bench::NoPause;
using bench::SaveTo;

// One person's books of `sessions` sessions an hour apart, over up to 2,000 projects.
struct Books {
    QTemporaryDir dir;
    QString data = dir.filePath(QStringLiteral("data"));
    QString settings = dir.filePath(QStringLiteral("settings.json"));
    QString output = dir.filePath(QStringLiteral("out"));

    explicit Books(int sessions) { bench::fillBooks(data, settings, sessions, false); }

    std::unique_ptr<AppModel> openModel() {
        Desktop desktop{.sleeper = std::make_shared<NoPause>(),
                        .dialogs = std::make_shared<SaveTo>(output),
                        .workspace = std::make_shared<NoFileManager>()};
        return std::make_unique<AppModel>(std::make_shared<Defaults>(settings), desktop, data);
    }
    QString databaseFile() const { return EntryStore::url(QStringLiteral("default"), data); }
};

Books& books(int sessions) {
    static std::map<int, std::unique_ptr<Books>> made;
    auto& books = made[sessions];
    if (!books)
        books = std::make_unique<Books>(sessions);
    return *books;
}

void resetPeakMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

double peakMemoryMB() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// With --benchmark_repetitions: the slowest run beside the median.
double slowest(const std::vector<double>& runs) {
    return runs.empty() ? 0 : *std::max_element(runs.begin(), runs.end());
}

void reportStatus(benchmark::State& state, AppModel& model) {
    state.SetLabel(model.status() ? model.status()->text.toStdString() : std::string());
}

// SQLite's own read of the live sessions, newest first, each column of each row taken, on a
// connection opened for it: every one (the archive's rows), or the newest `limit`. Returns
// the number of rows.
std::int64_t readRows(const QString& databaseFile, std::optional<int> limit) {
    const QByteArray path = databaseFile.toUtf8();
    const QByteArray sql = "SELECT id, machine_name, started_at, ended_at, paused_at, "
                           "paused_seconds, project_serial, project_name, client_name, note, "
                           "is_internal, uploaded_at, created_at, updated_at, deleted_at, task "
                           "FROM entries WHERE deleted_at IS NULL ORDER BY started_at DESC" +
                           (limit ? " LIMIT " + QByteArray::number(*limit) : QByteArray()) + ';';
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
    std::int64_t rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 16; ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_TEXT)
                bytes += std::size_t(sqlite3_column_bytes(statement, column)) +
                         (sqlite3_column_text(statement, column) ? 1 : 0);
            else
                benchmark::DoNotOptimize(sqlite3_column_double(statement, column));
        }
        ++rows;
    }
    benchmark::DoNotOptimize(bytes);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

void readFloor(benchmark::State& state, int sessions, std::optional<int> limit) {
    Books& b = books(sessions);
    std::int64_t rows = 0;
    for (auto _ : state)
        rows = readRows(b.databaseFile(), limit);
    state.counters["rows"] = double(rows);
}

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Rounds of a floor and the model's operation, timed one right after the other.
struct Pairs {
    std::vector<double> floors;
    std::vector<double> models;

    void add(benchmark::State& state, double floor, double model) {
        floors.push_back(floor);
        models.push_back(model);
        state.SetIterationTime(model);
    }
    void report(benchmark::State& state) const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < floors.size(); ++i)
            ratios.push_back(floors[i] > 0 ? models[i] / floors[i] : 0);
        state.counters["floor_ms"] = median(floors) * 1e3;
        state.counters["model_ms"] = median(models) * 1e3;
        state.counters["ratio"] = median(ratios);
        state.counters["ratio_max"] =
            ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
    }
};

void BM_SqliteReadFloor(benchmark::State& state) {
    readFloor(state, int(state.range(0)), std::nullopt);
}
BENCHMARK(BM_SqliteReadFloor)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The rows an export and the summary take: the newest 100,000 (all of them in the smaller
// books).
void BM_SqliteReadNewestFloor(benchmark::State& state) {
    readFloor(state, int(state.range(0)), AppModel::exportLimit);
}
BENCHMARK(BM_SqliteReadNewestFloor)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->ComputeStatistics("max", slowest)
    ->Unit(benchmark::kMillisecond);

// Export everything, from the model's call to the written file and its message; the first
// argument is the format's place in EntryExporter::allFormats() (csv, json).
void BM_ExportEverything(benchmark::State& state) {
    const EntryExporter::Format format = EntryExporter::allFormats().at(state.range(0));
    Books& b = books(int(state.range(1)));
    for (auto _ : state) {
        state.PauseTiming();
        auto model = b.openModel();
        state.ResumeTiming();
        QCoro::waitFor(model->exportSessions(ExportScope::everything, format));
        state.PauseTiming();
        reportStatus(state, *model);
        model.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ExportEverything)
    ->ArgsProduct({{0, 1}, {100'000, 1'000'000}})
    ->ArgNames({"format", "sessions"})
    ->ComputeStatistics("max", slowest)
    ->Unit(benchmark::kMillisecond);

// Export everything beside SQLite's read of the same rows, round by round.
void BM_ExportEverythingPaired(benchmark::State& state) {
    const EntryExporter::Format format = EntryExporter::allFormats().at(state.range(0));
    Books& b = books(int(state.range(1)));
    Pairs pairs;
    for (auto _ : state) {
        auto model = b.openModel();
        const double floor = secondsOf([&] { readRows(b.databaseFile(), AppModel::exportLimit); });
        const double took = secondsOf(
            [&] { QCoro::waitFor(model->exportSessions(ExportScope::everything, format)); });
        pairs.add(state, floor, took);
        reportStatus(state, *model);
    }
    pairs.report(state);
}
BENCHMARK(BM_ExportEverythingPaired)
    ->ArgsProduct({{0, 1}, {1'000'000}})
    ->ArgNames({"format", "sessions"})
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_PersonalSummary(benchmark::State& state) {
    Books& b = books(int(state.range(0)));
    PersonalSummary summary;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = b.openModel();
        state.ResumeTiming();
        summary = QCoro::waitFor(model->personalSummary());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["sessions"] = double(summary.sessions);
}
BENCHMARK(BM_PersonalSummary)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// The hours archive of every session, written to its file.
void BM_ExportHoursArchive(benchmark::State& state) {
    Books& b = books(int(state.range(0)));
    resetPeakMemory();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = b.openModel();
        state.ResumeTiming();
        QCoro::waitFor(model->exportHours());
        state.PauseTiming();
        reportStatus(state, *model);
        model.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMemoryMB();
    state.counters["file_MB"] = double(QFileInfo(b.output).size()) / 1e6;
}
BENCHMARK(BM_ExportHoursArchive)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// The sessions of the archive that the import benchmarks add: 20,000 over 50 projects.
QList<TimeEntry> incomingSessions() {
    constexpr int kIncoming = 20'000;
    QList<TimeEntry> incoming;
    const Instant first = 1'000'000'000;
    for (int i = 0; i < kIncoming; ++i)
        incoming.append(TimeEntry{.id = newUuidString(),
                                  .machineName = QStringLiteral("Laptop"),
                                  .startedAt = first + i * 3600.0,
                                  .endedAt = first + i * 3600.0 + 3000,
                                  .projectSerial = QStringLiteral("P%1").arg(10000 + i % 50),
                                  .projectName = QStringLiteral("Project %1").arg(i % 50),
                                  .clientName = QStringLiteral("Client %1").arg(i % 50 % 60),
                                  .note = QStringLiteral("Site visit"),
                                  .createdAt = first + i * 3600.0,
                                  .updatedAt = first + i * 3600.0 + 3000});
    return incoming;
}

// Books of 100,000 sessions to add an archive to, copied afresh for every run, and the
// archive's file.
struct ImportBooks {
    Books& b = books(100'000);
    QTemporaryDir dir;
    QList<TimeEntry> incoming = incomingSessions();
    QString archivePath = dir.filePath(QStringLiteral("in.vok"));
    int copies = 0;

    bool writeArchive() {
        QFile file(archivePath);
        return file.open(QIODevice::WriteOnly) &&
               file.write(HoursArchive(QStringLiteral("Studio"), QStringLiteral("Laptop"), {},
                                       incoming, std::nullopt, incoming.front().startedAt)
                              .encoded()) >= 0;
    }
    // A copy of the books with its settings file; returns its folder.
    QString copy() {
        const QString folder = dir.filePath(QStringLiteral("copy%1").arg(++copies));
        QDir().mkpath(folder + QStringLiteral("/data"));
        QFile::copy(b.settings, folder + QStringLiteral("/settings.json"));
        {
            EntryStore checkpointed(b.databaseFile()); // the copy needs no log beside it
        }
        QFile::copy(b.databaseFile(), databaseIn(folder));
        return folder;
    }
    QString databaseIn(const QString& folder) const {
        return folder + QStringLiteral("/data/") + QFileInfo(b.databaseFile()).fileName();
    }
    std::unique_ptr<AppModel> openModel(const QString& folder) const {
        Desktop desktop{.sleeper = std::make_shared<NoPause>(),
                        .workspace = std::make_shared<NoFileManager>()};
        return std::make_unique<AppModel>(
            std::make_shared<Defaults>(folder + QStringLiteral("/settings.json")), desktop,
            folder + QStringLiteral("/data"));
    }
};

// Opening the archive, its plan and adding it, until the model shows the message.
void importThroughModel(AppModel& model, const QString& archivePath) {
    model.receiveInvite(archivePath);
    while (!model.importPlan() && !model.inviteError())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoro::waitFor(model.applyImport());
}

// SQLite's own insert of the sessions into the books at `path`, in one transaction on a
// connection of its own with the store's durability, through the books' own indexes: the
// table's, and the search index's entries for the new rows. One prepared statement inserts
// `rows` sessions at a time (one row each as an application commonly writes it; more cut the
// search index trigger's cost per statement).
void insertFloor(const QString& path, const QList<TimeEntry>& sessions, int rows) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    SearchIndex::addFunctions(db);
    sqlite3_exec(db, "PRAGMA synchronous = FULL; PRAGMA cache_size = -8192; BEGIN IMMEDIATE;",
                 nullptr, nullptr, nullptr);
    const auto prepare = [&](int count) {
        QByteArray sql = "INSERT INTO entries (id, machine_name, started_at, ended_at, paused_at, "
                         "paused_seconds, project_serial, project_name, client_name, note, "
                         "is_internal, uploaded_at, created_at, updated_at, deleted_at, task) "
                         "VALUES ";
        for (int row = 0; row < count; ++row)
            sql += QByteArray(row ? "," : "") + "(?, ?, ?, ?, NULL, 0, ?, ?, ?, ?, 0, NULL, ?, ?, "
                                                "NULL, ?)";
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr);
        return statement;
    };
    sqlite3_stmt* many = prepare(rows);
    sqlite3_stmt* one = prepare(1);
    for (qsizetype from = 0; from < sessions.size();) {
        sqlite3_stmt* insert = from + rows <= sessions.size() ? many : one;
        const qsizetype count = insert == many ? rows : 1;
        int at = 0;
        const auto text = [&](const QString& value) {
            const QByteArray bytes = value.toUtf8();
            sqlite3_bind_text(insert, ++at, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        };
        for (qsizetype i = from; i < from + count; ++i) {
            const TimeEntry& e = sessions[i];
            text(e.id);
            text(e.machineName);
            sqlite3_bind_double(insert, ++at, e.startedAt);
            sqlite3_bind_double(insert, ++at, *e.endedAt);
            text(e.projectSerial);
            text(e.projectName);
            text(e.clientName);
            text(e.note);
            sqlite3_bind_double(insert, ++at, e.createdAt);
            sqlite3_bind_double(insert, ++at, e.updatedAt);
            text(e.task);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
        from += count;
    }
    sqlite3_finalize(many);
    sqlite3_finalize(one);
    // The search index takes the new rows that its trigger noted.
    sqlite3_exec(db,
                 "INSERT INTO entry_search (rowid, text) SELECT vok_search_key(e.started_at, "
                 "e.rowid), vok_search_text(e.project_serial, e.client_name, e.project_name, "
                 "e.note, e.machine_name) FROM entry_search_changes JOIN entries e ON e.rowid = "
                 "row; DELETE FROM entry_search_changes; COMMIT;",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// An archive of 20,000 sessions added to books of 100,000: opening the file, its plan, and
// adding it, until the model shows the message. Each run adds it to a fresh copy of the books.
void BM_ImportHoursArchive(benchmark::State& state) {
    ImportBooks books;
    if (!books.writeArchive()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const QString copy = books.copy();
        auto model = books.openModel(copy);
        state.ResumeTiming();
        importThroughModel(*model, books.archivePath);
        state.PauseTiming();
        reportStatus(state, *model);
        model.reset();
        QDir(copy).removeRecursively();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ImportHoursArchive)->Iterations(3)->Unit(benchmark::kMillisecond);

// The import beside SQLite's own insert of the same sessions, round by round, each into a
// fresh copy of the books: "ratio" against a statement a row, "ratio_batched" against 64 rows
// a statement, as the store writes them.
void BM_ImportHoursArchivePaired(benchmark::State& state) {
    ImportBooks books;
    if (!books.writeArchive()) {
        state.SkipWithError("cannot write the archive");
        return;
    }
    Pairs pairs;
    Pairs batched; // the same rounds beside the batched floor
    for (auto _ : state) {
        const QString plain = books.copy();
        const QString plainBatched = books.copy();
        const QString copy = books.copy();
        auto model = books.openModel(copy);
        const double floor =
            secondsOf([&] { insertFloor(books.databaseIn(plain), books.incoming, 1); });
        const double floorBatched =
            secondsOf([&] { insertFloor(books.databaseIn(plainBatched), books.incoming, 64); });
        const double took = secondsOf([&] { importThroughModel(*model, books.archivePath); });
        pairs.add(state, floor, took);
        batched.floors.push_back(floorBatched);
        batched.models.push_back(took);
        reportStatus(state, *model);
        model.reset();
        for (const QString& folder : {plain, plainBatched, copy})
            QDir(folder).removeRecursively();
    }
    pairs.report(state);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < batched.floors.size(); ++i)
        ratios.push_back(batched.models[i] / batched.floors[i]);
    state.counters["floor_batched_ms"] = median(batched.floors) * 1e3;
    state.counters["ratio_batched"] = median(ratios);
}
BENCHMARK(BM_ImportHoursArchivePaired)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    keepLargeBlocksOutOfArenas(); // as the program's main() does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Export and import of 100,000 sessions: CSV and JSON export, writing and reading an hours
// archive, and planning its import against a store that holds half of it.
#include "export/EntryExporter.h"
#include "export/HoursArchive.h"
#include "export/ImportPlan.h"
#include "model/TaskList.h"
#include "store/EntryStore.h"
#include "support/Uuid.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace vok;

constexpr int kSessions = 100000;

// Made once, on the first call, and shared by all benchmarks. The ids are random, so the archive
// and the store in the import benchmark recognise each other's sessions only because both take
// them from this one list.
const QList<TimeEntry>& sessions() {
    static const QList<TimeEntry> list = [] {
        QList<TimeEntry> result;
        result.reserve(kSessions);
        Instant start = 1704096000; // 2024-01-01T08:00:00Z
        for (int i = 0; i < kSessions; ++i) {
            TimeEntry e;
            e.id = newUuidString();
            e.machineName = QStringLiteral("Studio Mac");
            e.startedAt = start;
            // Lengths run from 30 minutes to 90: at i % 7 = 6 it is 1,800 + 3,600 = 5,400 seconds.
            // The pause is at most 240 seconds, so it always stays shorter than its session.
            e.endedAt = start + 1800 + (i % 7) * 600;
            e.pausedSeconds = (i % 5) * 60;
            // 300 serials, P24000 to P24299, made by the same pattern as the projects in
            // archive(). Change both together, or sessions will name projects the archive lacks.
            e.projectSerial = QStringLiteral("P24%1").arg(i % 300, 3, 10, QLatin1Char('0'));
            e.projectName = QStringLiteral("Website redesign %1").arg(i % 300);
            e.clientName = QStringLiteral("Client %1").arg(i % 40);
            e.note = i % 3 == 0 ? QStringLiteral("Meeting, notes and follow-up")
                                : QStringLiteral("Worked on the layout");
            e.task = QStringLiteral("Design");
            e.createdAt = start;
            e.updatedAt = *e.endedAt;
            // Every second session is marked as uploaded, so both the set and the unset case are
            // exported.
            if (i % 2 == 0)
                e.uploadedAt = *e.endedAt + 3600;
            result.append(e);
            start += 4 * 3600; // no two sessions overlap
        }
        return result;
    }();
    return list;
}

// Builds a new archive on each call, so callers make it before their loop to keep that cost out of
// the timing.
HoursArchive archive() {
    QList<Project> projects;
    for (int i = 0; i < 300; ++i)
        projects.append(Project{QStringLiteral("P24%1").arg(i, 3, 10, QLatin1Char('0')),
                                QStringLiteral("Website redesign %1").arg(i),
                                QStringLiteral("Client %1").arg(i % 40), true, 1704096000,
                                1704096000});
    return HoursArchive(QStringLiteral("Studio"), QStringLiteral("Studio Mac"), projects,
                        sessions(), TaskList(true, {QStringLiteral("Design")}, 1704096000),
                        1735689600);
}

void BM_CsvExport(benchmark::State& state) {
    // Fetching the list here generates it before the clock starts.
    const auto& list = sessions();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EntryExporter::data(list, EntryExporter::Format::csv, QStringLiteral("Anna")));
}
BENCHMARK(BM_CsvExport)->Unit(benchmark::kMillisecond);

// The whole history exported as a person would: every session read from the file store,
// then written as CSV.
void BM_CsvExportReadFromStore(benchmark::State& state) {
    QTemporaryDir dir;
    // The store lies in a file rather than in memory, so reading it back is part of the measured
    // work.
    EntryStore store(dir.filePath(QStringLiteral("vok.sqlite3")));
    store.saveAll(sessions());
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The range is far wider than the books: the last session starts at about 3.14e9, well
        // inside 1e12.
        const QList<TimeEntry> read = store.entries(-1e12, 1e12);
        const QByteArray data =
            EntryExporter::data(read, EntryExporter::Format::csv, QStringLiteral("Anna"));
        // Each pass exports the same sessions, so the size from the last one stands for all.
        bytes = static_cast<std::size_t>(data.size());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_CsvExportReadFromStore)->Unit(benchmark::kMillisecond);

void BM_JsonExport(benchmark::State& state) {
    const auto& list = sessions();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            EntryExporter::data(list, EntryExporter::Format::json, QStringLiteral("Anna")));
}
BENCHMARK(BM_JsonExport)->Unit(benchmark::kMillisecond);

void BM_ArchiveWrite(benchmark::State& state) {
    const HoursArchive hours = archive();
    for (auto _ : state)
        benchmark::DoNotOptimize(hours.encoded());
}
BENCHMARK(BM_ArchiveWrite)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state) {
    // Encoded once before the loop, so only decoding is measured.
    const QByteArray data = archive().encoded();
    state.counters["bytes"] = double(data.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(HoursArchive::read(data));
}
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond);

// Opening the file as a person would: type and size checks, one read, then decoding.
void BM_ArchiveReadFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hours.vok"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(archive().encoded()) < 0) {
        state.SkipWithError("cannot write the archive file");
        return;
    }
    // Closing writes out what QFile still buffers. Without it, the reads by path below could find
    // an incomplete file.
    file.close();
    for (auto _ : state)
        benchmark::DoNotOptimize(HoursArchive::read(HoursArchive::fileData(path)));
}
BENCHMARK(BM_ArchiveReadFile)->Unit(benchmark::kMillisecond);

void BM_ImportPlan(benchmark::State& state) {
    const HoursArchive hours = archive();
    const auto store = EntryStore::inMemory();
    // The store knows the first 50,000 sessions, so the plan has to tell known ids from the 50,000
    // new ones.
    store->saveAll(sessions().mid(0, kSessions / 2));
    // Likewise half of the 300 projects are present beforehand.
    for (const Project& project : hours.projects.mid(0, 150))
        store->addManualProject(project);
    for (auto _ : state) {
        const ImportPlan plan = ImportPlan::make(hours, *store);
        // Using the count keeps the compiler from dropping the plan as unused.
        benchmark::DoNotOptimize(plan.newEntries.count());
    }
}
BENCHMARK(BM_ImportPlan)->Unit(benchmark::kMillisecond);

} // namespace

// This main makes no QCoreApplication, so a benchmark added here cannot count on one.
BENCHMARK_MAIN();

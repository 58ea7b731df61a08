// "Export for another computer" and back at a million sessions: the hours archive written from
// the books on disk, then read from its file into an import plan against other books. Reports
// each step's time, the file's size and the process's peak memory.
#include "BenchBooks.h"
#include "export/HoursArchive.h"
#include "export/ImportPlan.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <sys/resource.h>

namespace {

using namespace vok;

// Linux reports ru_maxrss in kilobytes, hence the division by 1,024. It is a high-water mark that
// never falls, so a step shows up only if it goes above everything before it.
double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ArchiveRoundTrip(benchmark::State& state) {
    const int sessions = int(state.range(0));
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    bench::fillBooks(data, dir.filePath(QStringLiteral("settings.json")), sessions, false);
    // The database's file name is not known here, so the first match in the data folder is taken.
    const QString books = QDir(data).filePath(
        QDir(data).entryList({QStringLiteral("*.sqlite3")}, QDir::Files).value(0));
    const QString path = dir.filePath(QStringLiteral("hours.vok"));

    for (auto _ : state) {
        const double before = peakMegabytes();
        auto start = std::chrono::steady_clock::now();
        {
            // The scope closes both the store and the file before the clock is read. Buffered
            // bytes are then written within the export time, and the read below finds the whole
            // file.
            EntryStore store(books);
            // The session list is passed empty on purpose: the sessions are streamed in by the
            // write call below.
            const HoursArchive header(QStringLiteral("Local"), QStringLiteral("Desk"),
                                      store.projects(true), {}, store.taskList(), Clock::now());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly)) {
                state.SkipWithError("cannot write the archive");
                return;
            }
            // The archive hands over its own receiver, and the store feeds it the live sessions
            // straight from the books. No list of a million sessions is built here.
            header.write(file, [&](const auto& take) { store.readLiveEntries(take); });
        }
        const double exportSeconds = secondsSince(start);
        // Must be read before the archive is loaded, or the export would be charged with the
        // reader's memory.
        const double afterExport = peakMegabytes();

        start = std::chrono::steady_clock::now();
        const HoursArchive read = HoursArchive::readFile(path);
        const double readSeconds = secondsSince(start);

        start = std::chrono::steady_clock::now();
        // The other books are empty, so every session in the archive counts as new and the plan
        // must hold exactly as many as were filled in.
        const auto other = EntryStore::inMemory();
        const ImportPlan plan = ImportPlan::make(read, *other);
        const double planSeconds = secondsSince(start);
        if (plan.newEntries.count() != sessions)
            state.SkipWithError("the plan lost sessions");

        // Only the three steps count. Taking the memory readings and the file size falls outside
        // them.
        state.SetIterationTime(exportSeconds + readSeconds + planSeconds);
        state.counters["export_s"] = exportSeconds;
        state.counters["read_s"] = readSeconds;
        state.counters["plan_s"] = planSeconds;
        state.counters["file_MB"] = double(QFile(path).size()) / 1e6;
        // Filling the books has already raised this mark, so it is the baseline for the two later
        // figures.
        state.counters["peak_MB_before"] = before;
        state.counters["peak_MB_export"] = afterExport;
        state.counters["peak_MB_read_and_plan"] = peakMegabytes();
    }
}
// A single iteration, since a second would start from the first one's memory peak and show no
// growth.
BENCHMARK(BM_ArchiveRoundTrip)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

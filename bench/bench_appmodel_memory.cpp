// The running program's resident memory across exports: books of 1,000,000 sessions opened
// by the model as at start-up, then "Export everything" again and again (CSV and JSON in
// turn), each to its written file and message. Resident memory is read from the kernel after
// each export, once the model is idle again, as a look at the running program would find it.
// Goal: after an export within 15 MB of before the first.
//
// Run on its own (it is its own program): memory that earlier benchmarks of the same process
// left behind would count.
#include "BenchBooks.h"
#include "BenchModelSeams.h"
#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "support/FreedMemory.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <optional>

using namespace vok;

namespace {

using bench::NoFileManager;
using bench::NoPause;
using bench::SaveTo;

// Resident memory in MB, as /proc shows it.
double residentMB() {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Lets what the model queued after the export run, as the event loop of the program would.
void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_MemoryAcrossExports(benchmark::State& state) {
    const int sessions = int(state.range(0));
    const int exports = int(state.range(1));
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString settings = dir.filePath(QStringLiteral("settings.json"));
    const QString output = dir.filePath(QStringLiteral("out"));
    bench::fillBooks(data, settings, sessions, false);
    {
        // The search index takes in the new rows once, before the program starts.
        EntryStore opened(EntryStore::url(QStringLiteral("default"), data));
    }

    for (auto _ : state) {
        Desktop desktop{.sleeper = std::make_shared<NoPause>(),
                        .dialogs = std::make_shared<SaveTo>(output),
                        .workspace = std::make_shared<NoFileManager>()};
        AppModel model(std::make_shared<Defaults>(settings), desktop, data);
        QCoro::waitFor(model.bootstrap());
        settle();
        const double before = residentMB();
        double first = 0;
        double most = 0;
        double last = 0;
        for (int i = 0; i < exports; ++i) {
            const auto format = EntryExporter::allFormats().at(i % 2);
            QCoro::waitFor(model.exportSessions(ExportScope::everything, format));
            settle();
            last = residentMB();
            if (i == 0)
                first = last;
            most = std::max(most, last);
        }
        state.counters["before_MB"] = before;
        state.counters["first_MB"] = first;
        state.counters["most_MB"] = most;
        state.counters["last_MB"] = last;
        state.counters["kept_MB"] = most - before;
        state.SetLabel(model.status() ? model.status()->text.toStdString() : std::string());
    }
}
BENCHMARK(BM_MemoryAcrossExports)
    ->Args({1'000'000, 20})
    ->ArgNames({"sessions", "exports"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    keepLargeBlocksOutOfArenas(); // as the program's main() does
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

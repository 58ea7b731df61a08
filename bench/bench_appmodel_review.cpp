// Opening a large hours archive for its review, through the model as a person does it: from
// the call that takes the file in to the review's plan, on books opened afresh. Reports the
// file's size beside the heap (and the resident memory) the review holds once it shows, the
// pending archive and its plan, what goes when it is closed, per session; and the process's
// peak resident memory while the file was read and planned (reset through
// /proc/self/clear_refs before each run). The floor is the disk's own read of the same file
// in the same run.
#include "BenchBooks.h"
#include "BenchModelSeams.h"
#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "export/HoursArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <map>
#include <memory>

using namespace vok;

namespace {

using bench::NoPause;

double heapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

void resetPeakMemory() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

double statusMB(const char* field) {
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toDouble() /
                   1024.0;
    return 0;
}

// An archive of `sessions` finished sessions an hour apart over 2,000 projects, two in three
// with a note of their own, written as an export writes it.
struct Archive {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("march.vok"));
    QString data = dir.filePath(QStringLiteral("data"));
    QString settings = dir.filePath(QStringLiteral("settings.json"));

    explicit Archive(int sessions) {
        bench::fillBooks(data, settings, 0, false);
        QList<Project> projects;
        for (int i = 0; i < 2000; ++i)
            projects.append(Project{.serial = QStringLiteral("P%1").arg(10000 + i),
                                    .name = QStringLiteral("Project %1").arg(i),
                                    .clientName = QStringLiteral("Client %1").arg(i % 60),
                                    .updatedAt = 1'000'000'000,
                                    .createdAt = 1'000'000'000});
        const HoursArchive header(QStringLiteral("Studio"), QStringLiteral("Laptop"), projects, {},
                                  std::nullopt, 1'000'000'000);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        header.write(file, [&](const auto& take) {
            QList<TimeEntry> chunk;
            for (int i = 0; i < sessions; ++i) {
                const Instant start = 1'000'000'000 + i * 3600.0;
                const Project& project = projects[i % projects.size()];
                chunk.append(TimeEntry{
                    .id = QStringLiteral("0A1B2C3D-%1-4%2-8%3-%4")
                              .arg(i % 65536, 4, 16, QLatin1Char('0'))
                              .arg(i % 4096, 3, 16, QLatin1Char('0'))
                              .arg(i / 4096 % 4096, 3, 16, QLatin1Char('0'))
                              .arg(i, 12, 16, QLatin1Char('0'))
                              .toUpper(),
                    .machineName = QStringLiteral("Laptop"),
                    .startedAt = start,
                    .endedAt = start + 3000,
                    .projectSerial = project.serial,
                    .projectName = project.name,
                    .clientName = project.clientName,
                    .note = i % 3 == 0 ? QString() : QStringLiteral("Drawings, revision %1").arg(i),
                    .createdAt = start,
                    .updatedAt = start + 3000});
                if (chunk.size() == 4096) {
                    take(chunk);
                    chunk.clear();
                }
            }
            take(chunk);
        });
    }

    std::unique_ptr<AppModel> openModel() {
        return std::make_unique<AppModel>(std::make_shared<Defaults>(settings),
                                          Desktop{.sleeper = std::make_shared<NoPause>()}, data);
    }
};

Archive& archive(int sessions) {
    static std::map<int, std::unique_ptr<Archive>> made;
    auto& archive = made[sessions];
    if (!archive)
        archive = std::make_unique<Archive>(sessions);
    return *archive;
}

// The disk's own read of the file, in the same chunks the reader takes.
void BM_ReadFileFloor(benchmark::State& state) {
    Archive& a = archive(int(state.range(0)));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (auto _ : state) {
        QFile file(a.path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read the archive");
        while (file.read(chunk.data(), chunk.size()) > 0) {
        }
    }
    state.counters["file_MB"] = double(QFileInfo(a.path).size()) / 1e6;
}
BENCHMARK(BM_ReadFileFloor)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OpenArchiveForReview(benchmark::State& state) {
    const int sessions = int(state.range(0));
    Archive& a = archive(sessions);
    double held = 0;
    double heldResident = 0;
    double peak = 0;
    double residentBefore = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = a.openModel();
        residentBefore = statusMB("VmRSS:");
        resetPeakMemory();
        state.ResumeTiming();
        model->receiveInvite(a.path);
        while (!model->inviteError() && !(model->importPlan() && !model->isPlanningImport()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.PauseTiming();
        peak = statusMB("VmHWM:");
        static std::string error;
        if (model->inviteError()) {
            error = model->inviteError()->toStdString();
            state.SkipWithError(error.c_str());
        } else if (model->importPlan()->newEntries.count() != sessions) {
            state.SkipWithError("the plan lost sessions");
        }
        // What the review holds: the heap, and the resident memory, that go when it is closed.
        const double withReview = heapBytes();
        const double residentWithReview = statusMB("VmRSS:");
        model->setPendingArchive(std::nullopt);
        model->setImportPlan(std::nullopt);
        QCoreApplication::processEvents();
        held = withReview - heapBytes();
        malloc_trim(0);
        heldResident = residentWithReview - statusMB("VmRSS:");
        model.reset();
        state.ResumeTiming();
    }
    state.counters["file_MB"] = double(QFileInfo(a.path).size()) / 1e6;
    state.counters["held_MB"] = held / 1e6;
    state.counters["held_B_per_session"] = held / sessions;
    state.counters["held_resident_MB"] = heldResident;
    state.counters["held_resident_B_per_session"] = heldResident * 1024 * 1024 / sessions;
    state.counters["peak_MB"] = peak;
    state.counters["peak_over_start_MB"] = peak - residentBefore;
}
BENCHMARK(BM_OpenArchiveForReview)->Arg(1'000'000)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The model's side of a studio-folder pass with a populated administration (2,000 projects)
// and one other computer. Goal: a quiet pass (nothing changed) costs the main thread under
// 1 ms; the exchange itself runs on the studio folder's worker. The reported time is the main
// thread's CPU time; "wall" is the whole pass as the caller waits for it.
#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "app/model/AppModel.h"
#include "model/Project.h"
#include "support/Instant.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

using namespace vok;

namespace {

constexpr int kProjects = 2000;
const QString kStudioId = QStringLiteral("studio-1");

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// One computer of the studio: its settings file, data folder and model.
struct Member {
    QTemporaryDir root;
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
    std::unique_ptr<AppModel> model;

    Member(const QString& folder, const QString& name, int projects, int first) {
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
             Administration{.id = kStudioId, .name = QStringLiteral("Studio")}},
            *defaults);
        AdministrationRegistry::setCurrentAdministration(kStudioId, *defaults);
        {
            AppSettings settings(kStudioId, defaults);
            settings.setMachineName(name);
            settings.setSharedFolderPath(folder);
            settings.setSharedSyncEnabled(true);
        }
        model =
            std::make_unique<AppModel>(defaults, Desktop{}, root.filePath(QStringLiteral("data")));
        const Instant now = Clock::now();
        QList<Project> list;
        for (int i = first; i < first + projects; ++i)
            list.append(Project{.serial = QStringLiteral("26.%1").arg(i, 4, 10, QLatin1Char('0')),
                                .name = QStringLiteral("Project %1").arg(i),
                                .clientName = QStringLiteral("Client %1").arg(i % 40),
                                .updatedAt = now - 86400,
                                .createdAt = now - 30 * 86400});
        model->store()->mergeProjects(list);
        model->tracker()->reload();
    }
};

void BM_QuietPassOnTheMainThread(benchmark::State& state) {
    QTemporaryDir studio;
    const QString folder = studio.path();
    Member other(folder, QStringLiteral("Bea"), 200, kProjects);
    QCoro::waitFor(other.model->shareNow(true, false));
    Member own(folder, QStringLiteral("Anna"), kProjects, 0);
    // The first passes read and publish everything; the measured ones find nothing new.
    QCoro::waitFor(own.model->shareNow(true, false));
    QCoro::waitFor(own.model->shareNow(true, false));
    if (!own.model->shareSummary() || own.model->shareSummary()->peersSeen != 1) {
        state.SkipWithError("the set-up pass did not see the other computer");
        return;
    }

    double wall = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double before = threadSeconds();
        QCoro::waitFor(own.model->shareNow(true, false));
        state.SetIterationTime(threadSeconds() - before);
        wall += double(timer.nsecsElapsed()) * 1e-9;
    }
    state.counters["wall_ms"] =
        benchmark::Counter(wall * 1e3 / double(state.iterations()), benchmark::Counter::kDefaults);
    state.counters["received"] = own.model->shareSummary()->projectsReceived;
}
BENCHMARK(BM_QuietPassOnTheMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

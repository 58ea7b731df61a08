// Switching the application model between two administrations whose books hold 100,000
// sessions and 2,000 projects each: the stop of nothing, opening the other database, the reset
// and the start-up that reloads the tracker. Goal: under 200 ms a switch.
#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "app/model/AppModel.h"
#include "store/EntryStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <memory>

using namespace vok;

namespace {

// Applies to each of the two books, so a switch always reloads a full-sized one.
constexpr int kSessions = 100'000;
constexpr int kProjects = 2'000;
constexpr Instant kFirstDay = 1'420'070'400; // 2015-01-01 00:00 UTC

// Writes one complete book. The store is local, so its database is closed on return, before the
// model opens the same file. The folder must already exist, because SQLite makes a missing file
// but not a missing folder.
void fill(const QString& path) {
    EntryStore store(path);
    QList<Project> projects;
    for (int i = 0; i < kProjects; ++i)
        projects.append(Project{.serial = QStringLiteral("P%1").arg(10000 + i),
                                .name = QStringLiteral("Project %1").arg(i),
                                .clientName = QStringLiteral("Client %1").arg(i % 60),
                                .updatedAt = kFirstDay,
                                .createdAt = kFirstDay});
    store.mergeProjects(projects);
    QList<TimeEntry> sessions;
    sessions.reserve(kSessions);
    for (int i = 0; i < kSessions; ++i) {
        // One session starts every hour and lasts 3,000 seconds, which leaves a ten-minute gap and
        // no overlaps. 100,000 hours run from 2015 to late May 2026.
        const Instant start = kFirstDay + i * 3600.0;
        sessions.append(
            TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                      .machineName = QStringLiteral("Desk"),
                      .startedAt = start,
                      .endedAt = start + 3000,
                      .projectSerial = projects[i % kProjects].serial,
                      .projectName = projects[i % kProjects].name,
                      .clientName = projects[i % kProjects].clientName,
                      .note = QStringLiteral("Drawings"),
                      .createdAt = start,
                      .updatedAt = start + 3000});
    }
    store.saveAll(sessions);
}

void BM_SwitchBetweenLargeAdministrations(benchmark::State& state) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    auto defaults = std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
    const Administration first{.id = QStringLiteral("default"), .name = QStringLiteral("Local")};
    const Administration second{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")};
    AdministrationRegistry::saveAdministrations({first, second}, *defaults);
    // No traffic to the update server from a benchmark.
    AppSettings(first.id, defaults).setChecksForUpdates(false);
    QDir().mkpath(data);
    fill(EntryStore::url(first.id, data));
    fill(EntryStore::url(second.id, data));

    AppModel model(defaults, Desktop{}, data);
    // Waits for the start-up to finish, so the loop measures switches alone.
    QCoro::waitFor(model.bootstrap());
    // The target flips after each pass, so two passes in a row never ask for the same
    // administration.
    bool toSecond = true;
    for (auto _ : state) {
        QCoro::waitFor(model.switchTo(toSecond ? second : first));
        toSecond = !toSecond;
    }
    // Both books hold far more sessions than the recent list takes, so a shorter list means the
    // last switch loaded nothing or too little. It is checked once, after the timing.
    if (model.tracker()->recent().size() != Tracker::recentLimit)
        state.SkipWithError("the switched-to books were not loaded");
}
BENCHMARK(BM_SwitchBetweenLargeAdministrations)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

// QCoro::waitFor runs an event loop, which needs the application object to exist first.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

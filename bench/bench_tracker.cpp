// Starting and stopping a session, and opening the books, on long histories: 100,000 and
// 1,000,000 finished sessions, each set of books generated once per run in a temporary folder.
// Every start and stop reloads the active projects too; that cost grows with their number
// (bench_store has 2,000), not with the history, so these books keep a few hundred.
#include "Tracker.h"
#include "model/Project.h"
#include "store/EntryStore.h"
#include "store/SQLiteDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace vok;

namespace {

constexpr int kProjects = 250;
constexpr Instant kFirstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
constexpr double kSpacing = 3600;            // one session an hour, 54 minutes long

QString projectSerial(int i) {
    return QStringLiteral("P%1").arg(15000 + i % kProjects);
}

Project projectNumber(int i) {
    Project p;
    p.serial = projectSerial(i);
    p.name = QStringLiteral("Project %1").arg(i);
    p.clientName = QStringLiteral("Client %1").arg(i % 60);
    p.isActive = i % 5 != 0;
    p.createdAt = kFirstDay;
    p.updatedAt = kFirstDay;
    return p;
}

struct Books {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    Instant end = 0;

    explicit Books(int sessions) {
        {
            EntryStore store(path); // the current layout
            QList<Project> projects;
            for (int i = 0; i < kProjects; ++i)
                projects.append(projectNumber(i));
            store.mergeProjects(projects);
        }
        SQLiteDatabase db(path);
        const QString insert = QStringLiteral(
            "INSERT INTO entries (id, machine_name, started_at, ended_at, paused_seconds, "
            "project_serial, project_name, client_name, note, task, uploaded_at, created_at, "
            "updated_at, deleted_at) VALUES (?1, 'Studio Mac', ?2, ?3, 0, ?4, ?5, 'Client', "
            "?6, 'Design', ?3, ?2, ?3, ?7);");
        db.transaction([&] {
            for (int i = 0; i < sessions; ++i) {
                const Instant start = kFirstDay + i * kSpacing;
                const Instant ended = start + 0.9 * kSpacing;
                db.run(insert,
                       {QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0')),
                        start, ended, projectSerial(i), QStringLiteral("Project"),
                        QStringLiteral("drawings #%1").arg(i),
                        i % 100 == 1 ? std::optional<Instant>(ended + 60) : std::nullopt});
            }
        });
        end = kFirstDay + sessions * kSpacing;
    }
};

Books& books(int sessions) {
    static std::map<int, std::unique_ptr<Books>> made;
    auto& slot = made[sessions];
    if (!slot)
        slot = std::make_unique<Books>(sessions);
    return *slot;
}

// Every reading of the clock is ten minutes after the one before, so each stop logs its
// session instead of dropping it as too short.
struct SteppingClock {
    Instant t;
    ScopedClock pin{[this] { return t += 600; }};
    explicit SteppingClock(Instant from)
        : t(from) {}
};

void BM_TrackerStart(benchmark::State& state) {
    Books& b = books(static_cast<int>(state.range(0)));
    SteppingClock clock(b.end);
    auto store = std::make_shared<EntryStore>(b.path);
    Tracker tracker(store, QStringLiteral("Studio Mac"));
    tracker.reload();
    const Project project = projectNumber(7);
    for (auto _ : state) {
        tracker.start(project, QStringLiteral("drawings"), QStringLiteral("Design"));
        state.PauseTiming();
        tracker.stop();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TrackerStart)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_TrackerStop(benchmark::State& state) {
    Books& b = books(static_cast<int>(state.range(0)));
    SteppingClock clock(b.end);
    auto store = std::make_shared<EntryStore>(b.path);
    Tracker tracker(store, QStringLiteral("Studio Mac"));
    tracker.reload();
    const Project project = projectNumber(7);
    for (auto _ : state) {
        state.PauseTiming();
        tracker.start(project, QStringLiteral("drawings"), QStringLiteral("Design"));
        state.ResumeTiming();
        tracker.stop();
    }
}
BENCHMARK(BM_TrackerStop)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_OpenUpToDateStore(benchmark::State& state) {
    const QString path = books(static_cast<int>(state.range(0))).path;
    for (auto _ : state) {
        auto store = std::make_unique<EntryStore>(path);
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenUpToDateStore)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // the tracker's clock is a timer
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

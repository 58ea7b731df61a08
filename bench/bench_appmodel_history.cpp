// The model over ten years of one person's books (100,000 sessions, 2,000 projects): opening
// them at start-up, and reloading a month of the history.
#include "app/model/AppModel.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"
#include "support/Uuid.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

using namespace vok;

namespace {

// Spread evenly, these come to about 27 sessions a day and an average of 50 for a project.
constexpr int kSessions = 100'000;
constexpr int kProjects = 2'000;
constexpr int kClients = 300;
constexpr Instant kFirstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
constexpr int kDays = 3652;                  // ten years

// The default administration's books in a data folder.
struct Books {
    // Owns the folder both paths below point into: it is removed with this object, so the object
    // has to outlive the models opened on it.
    QTemporaryDir dir;
    QString dataFolder;
    QString settingsFile;

    // Projects are made first because the sessions copy serial, name and client from them. The
    // store is local, so it is gone before a model opens the same books.
    Books() {
        dataFolder = dir.filePath(QStringLiteral("data"));
        settingsFile = dir.filePath(QStringLiteral("settings.json"));
        QDir().mkpath(dataFolder);
        EntryStore store(EntryStore::url(QStringLiteral("default"), dataFolder));
        // The fixed seed repeats the same project and word picks from run to run, which keeps
        // timings comparable; the session ids do not come from it.
        std::mt19937_64 random(42);

        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        QList<Project> projects;
        for (int i = 0; i < kProjects; ++i) {
            Project p;
            p.serial = QStringLiteral("P%1").arg(15000 + i);
            p.name = QStringLiteral("Project %1 %2").arg(i).arg(QLatin1String(words[i % 12]));
            // Clients repeat after 300 projects: projects 0, 300 and 600 all belong to Client 0.
            p.clientName = QStringLiteral("Client %1").arg(i % kClients);
            p.isActive = i % 5 != 0;
            p.createdAt = kFirstDay + i * 1000.0;
            p.updatedAt = p.createdAt;
            projects.append(p);
        }
        store.mergeProjects(projects);

        QList<TimeEntry> sessions;
        sessions.reserve(kSessions);
        std::uniform_int_distribution<int> pick(0, kProjects - 1);
        std::uniform_int_distribution<int> word(0, 11);
        // 3652 * 86400 / 100,000 gives about 3155 s from one start to the next. A session lasts
        // 0.9 of that, about 2840 s, so none overlap and the 300 s pause below always fits inside.
        const double spacing = kDays * 86400.0 / kSessions;
        for (int i = 0; i < kSessions; ++i) {
            const Project& p = projects[pick(random)];
            TimeEntry e;
            e.id = newUuidString();
            e.machineName = QStringLiteral("Studio computer");
            e.startedAt = kFirstDay + i * spacing;
            e.endedAt = e.startedAt + 0.9 * spacing;
            e.pausedSeconds = i % 7 == 0 ? 300 : 0;
            e.projectSerial = p.serial;
            e.projectName = p.name;
            e.clientName = p.clientName;
            e.isInternal = i % 50 == 0;
            // One session in 50 has no project: the fields copied above are cleared or replaced.
            if (e.isInternal) {
                e.projectSerial.clear();
                e.clientName.clear();
                e.projectName = QStringLiteral("Administration");
            }
            // A third of the notes are null; the number at the end makes the others distinct.
            e.note = i % 3 == 0 ? QString()
                                : QStringLiteral("%1 %2 #%3")
                                      .arg(QLatin1String(words[word(random)]),
                                           QLatin1String(words[word(random)]))
                                      .arg(i);
            e.task = QStringLiteral("Design");
            e.createdAt = e.startedAt;
            // The last 500 sessions, from 99,500 on, have no upload time and so stay as work not
            // yet handed in.
            e.uploadedAt =
                i < kSessions - 500 ? std::optional<Instant>(*e.endedAt + 600) : std::nullopt;
            // Marks 1,000 sessions as deleted while still storing their rows. The remainder 1
            // keeps them apart from the internal ones, which fall on multiples of 50.
            if (i % 100 == 1)
                e.deletedAt = *e.endedAt + 60;
            sessions.append(std::move(e));
        }
        store.saveAll(sessions);
    }
};

// Made on the first call and shared by the benchmarks after it, so a change one of them saves is
// still there for the next.
Books& books() {
    static Books b;
    return b;
}

std::unique_ptr<AppModel> makeModel() {
    auto defaults = std::make_shared<Defaults>(books().settingsFile);
    return std::make_unique<AppModel>(defaults, Desktop{}, books().dataFolder);
}

void BM_StartUpToAUsableModel(benchmark::State& state) {
    // Makes the books before the loop, or the first timed pass would include writing them.
    books();
    std::size_t loaded = 0;
    for (auto _ : state) {
        auto model = makeModel();
        QCoro::waitFor(model->bootstrap());
        loaded += static_cast<std::size_t>(model->historyDays().size());
        // Taking the model down and running the events it leaves behind stay out of the start-up
        // time.
        state.PauseTiming();
        model.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["days"] =
        benchmark::Counter(static_cast<double>(loaded), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartUpToAUsableModel)->Unit(benchmark::kMillisecond);

void BM_RefreshHistoryOfAMonth(benchmark::State& state) {
    auto model = makeModel();
    const Calendar calendar = TimesheetPeriod::calendar();
    int month = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        // Walks 120 months from January 2015 to December 2024, then starts over. Ten days in, the
        // date is clear of month ends, so neither a short month nor a time zone moves it into a
        // neighbouring month.
        const Instant day = calendar.addingMonths(kFirstDay + 10 * 86400.0, month++ % 120);
        model->setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::month, day, calendar));
        model->setHistoryDay(calendar.startOfDay(day));
        QCoro::waitFor(model->refreshHistory());
        found += static_cast<std::size_t>(model->periodEntries().size());
    }
    state.counters["sessions"] =
        benchmark::Counter(static_cast<double>(found), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RefreshHistoryOfAMonth)->Unit(benchmark::kMillisecond);

// The same after every session's change (a stop, an edit): the tracked days are read anew.
void BM_RefreshHistoryOfAMonthAfterAChange(benchmark::State& state) {
    auto model = makeModel();
    const Calendar calendar = TimesheetPeriod::calendar();
    // 60 months on is January 2020; the same month is reloaded in each pass.
    const Instant day = calendar.addingMonths(kFirstDay + 10 * 86400.0, 60);
    model->setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::month, day, calendar));
    model->setHistoryDay(calendar.startOfDay(day));
    TimeEntry edited = model->store()->recentEntries(1).first();
    for (auto _ : state) {
        state.PauseTiming();
        // Alternates the text so that each save really changes the row: the first pass writes "a",
        // the next "b". The save itself is not timed, only the reload after it.
        edited.note =
            edited.note == QStringLiteral("a") ? QStringLiteral("b") : QStringLiteral("a");
        model->store()->save(edited);
        state.ResumeTiming();
        QCoro::waitFor(model->refreshHistory());
    }
}
BENCHMARK(BM_RefreshHistoryOfAMonthAfterAChange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Has to exist before the benchmarks run, since waiting for a model's task turns this
    // application's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

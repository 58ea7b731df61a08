// The History screen. Switching to a month of 1,500 sessions in the list layout and painting
// it: goal under 40 ms. Stepping day by day (Ctrl+Right held) on books of 100,000 sessions, one
// step being the model's refresh and the repaint: goal under 33 ms, 30 steps a second.
// Stepping from one month of about 720 cards to the next in the list layout, once the model
// has read it: the list's first paint within one frame, 16 ms. The same step, the read and
// the paint, in the list and the calendar, at twice the scale within twice the time.
#include "BenchBooks.h"

#include "app/model/AppModel.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/HistoryView.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

using namespace vok;

namespace {

// Shows the screen offscreen at the pane's size.
void present(HistoryView& view) {
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.resize(965, 760);
    view.show();
    QCoreApplication::processEvents();
}

// Lets the screen follow the model as the event loop would, then paints the whole of it
// into its window, once.
void paint(HistoryView& view) {
    QCoreApplication::processEvents();
    view.repaint();
}

// A month of 1,500 sessions over 14 projects and some internal time: about 55 a day.
void BM_SwitchToMonthList(benchmark::State& state) {
    const Calendar calendar = Calendar::current();
    const Instant now = calendar.instant(QDate(2026, 3, 28), QTime(18, 0));
    ScopedClock clock(now);
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString settings = root.filePath(QStringLiteral("settings.json"));
    bench::fillBooks(data, settings, 0, false);
    AppModel model(std::make_shared<Defaults>(settings), Desktop{}, data);
    QCoro::waitFor(model.bootstrap());

    QList<Project> projects;
    for (int i = 0; i < 14; ++i) {
        projects.append(Project{.serial = QStringLiteral("P26%1").arg(100 + i),
                                .name = QStringLiteral("Project %1").arg(i),
                                .clientName = QStringLiteral("Client %1").arg(i % 9)});
        model.store()->addManualProject(projects.last());
    }
    const Instant first = calendar.instant(QDate(2026, 3, 1), QTime(7, 0));
    for (int i = 0; i < 1500; ++i) {
        const int day = i / 55;
        const Instant start = calendar.addingDays(first, day) + (i % 55) * 600;
        TimeEntry entry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                        .machineName = QStringLiteral("Desk"),
                        .startedAt = start,
                        .endedAt = start + 540,
                        .note = QStringLiteral("Drawings and calls"),
                        .createdAt = start,
                        .updatedAt = start};
        if (i % 11 == 0) {
            entry.isInternal = true;
            entry.projectName = QStringLiteral("Admin");
        } else {
            const Project& project = projects[(i * 7) % projects.size()];
            entry.projectSerial = project.serial;
            entry.projectName = project.name;
            entry.clientName = project.clientName;
        }
        model.store()->save(entry);
    }
    model.tracker()->reload();
    model.setHistoryLayout(HistoryLayout::list);
    QCoro::waitFor(model.refreshHistory());

    HistoryView view(model);
    present(view);
    qsizetype cards = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(model.showScope(HistoryScope::day));
        paint(view);
        state.ResumeTiming();
        QCoro::waitFor(model.showScope(HistoryScope::month));
        paint(view);
        cards = view.dayList()->listModel()->contents().cards.size();
    }
    state.counters["cards"] = double(cards);
    state.counters["sessions"] = double(model.periodEntries().size());
}
BENCHMARK(BM_SwitchToMonthList)->Unit(benchmark::kMillisecond);

// One step of Ctrl+Right (or Ctrl+Left) through days of books of 100,000 sessions.
void BM_StepDayByDay(benchmark::State& state) {
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("data"));
    const QString settings = root.filePath(QStringLiteral("settings.json"));
    bench::fillBooks(data, settings, 100'000, false);
    AppModel model(std::make_shared<Defaults>(settings), Desktop{}, data);
    QCoro::waitFor(model.bootstrap());
    const Calendar calendar = Calendar::current();
    model.setHistoryDay(calendar.startOfDay(calendar.addingDays(Clock::now(), -20)));
    QCoro::waitFor(model.refreshHistory());

    HistoryView view(model);
    present(view);
    int direction = 1;
    for (auto _ : state) {
        view.step(direction);
        direction = -direction;
        paint(view);
    }
    state.counters["cards"] = double(view.dayList()->listModel()->contents().cards.size());
}
BENCHMARK(BM_StepDayByDay)->Unit(benchmark::kMillisecond);

// Two months of 24 cards a day: 20 projects with two sessions each and four pieces of
// internal time, 44 sessions a day, on books opened afresh, with the screen showing March.
struct TwoBusyMonths {
    QTemporaryDir root;
    std::unique_ptr<ScopedClock> clock;
    std::unique_ptr<AppModel> model;

    explicit TwoBusyMonths(HistoryLayout layout) {
        const Calendar calendar = Calendar::current();
        clock = std::make_unique<ScopedClock>(calendar.instant(QDate(2026, 3, 31), QTime(20, 0)));
        const QString data = root.filePath(QStringLiteral("data"));
        const QString settings = root.filePath(QStringLiteral("settings.json"));
        bench::fillBooks(data, settings, 0, false);
        model = std::make_unique<AppModel>(std::make_shared<Defaults>(settings), Desktop{}, data);
        QCoro::waitFor(model->bootstrap());

        QList<Project> projects;
        for (int i = 0; i < 20; ++i) {
            projects.append(Project{.serial = QStringLiteral("P26%1").arg(200 + i),
                                    .name = QStringLiteral("Project %1").arg(i),
                                    .clientName = QStringLiteral("Client %1").arg(i % 9)});
            model->store()->addManualProject(projects.last());
        }
        QList<TimeEntry> entries;
        for (QDate date(2026, 2, 1); date <= QDate(2026, 3, 31); date = date.addDays(1)) {
            const Instant first = calendar.instant(date, QTime(6, 0));
            for (int i = 0; i < 44; ++i) {
                const Instant start = first + i * 1200;
                TimeEntry entry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                .machineName = QStringLiteral("Desk"),
                                .startedAt = start,
                                .endedAt = start + 1000,
                                .note = QStringLiteral("Drawings and calls"),
                                .createdAt = start,
                                .updatedAt = start};
                if (i >= 40) {
                    entry.isInternal = true;
                    entry.projectName = QStringLiteral("Admin");
                } else {
                    const Project& project = projects[i % projects.size()];
                    entry.projectSerial = project.serial;
                    entry.projectName = project.name;
                    entry.clientName = project.clientName;
                }
                entries.append(entry);
            }
        }
        model->store()->saveAll(entries);
        model->tracker()->reload();
        model->setHistoryLayout(layout);
        QCoro::waitFor(model->showScope(HistoryScope::month));
    }
};

void BM_StepMonthList(benchmark::State& state) {
    TwoBusyMonths books(HistoryLayout::list);
    AppModel& model = *books.model;
    HistoryView view(model);
    present(view);
    paint(view);
    int direction = -1;
    for (auto _ : state) {
        state.PauseTiming();
        QCoro::waitFor(model.showPeriod(model.period().offset(direction)));
        direction = -direction;
        state.ResumeTiming();
        paint(view);
    }
    state.counters["cards"] = double(view.dayList()->listModel()->contents().cards.size());
    state.counters["sessions"] = double(model.periodEntries().size());
}
BENCHMARK(BM_StepMonthList)->Unit(benchmark::kMillisecond);

// One step from a month to the next (Ctrl+Left or Ctrl+Right) in the list or the calendar,
// from the press to the painted frame: the model's read and the screen's paint. "model_ms"
// is the read's share. Run at QT_SCALE_FACTOR=1 and 2 (bench/history_scale.sh pairs them).
void BM_StepMonth(benchmark::State& state) {
    const auto layout = state.range(0) == 0 ? HistoryLayout::list : HistoryLayout::calendar;
    TwoBusyMonths books(layout);
    AppModel& model = *books.model;
    HistoryView view(model);
    present(view);
    paint(view);
    int direction = -1;
    double modelSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QCoro::waitFor(model.showPeriod(model.period().offset(direction)));
        modelSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        direction = -direction;
        paint(view);
    }
    state.counters["model_ms"] =
        benchmark::Counter(modelSeconds * 1e3, benchmark::Counter::kAvgIterations);
    state.counters["scale"] = view.devicePixelRatioF();
    state.counters["sessions"] = double(model.periodEntries().size());
}
BENCHMARK(BM_StepMonth)->Arg(0)->Arg(1)->ArgName("calendar")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

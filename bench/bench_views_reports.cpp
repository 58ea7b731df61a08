// The Analytics screen on a studio of 50 people over a year, about 100,000 handed-in
// sessions. Goals: from the end of a read to the painted screen under 100 ms, one keystroke
// of a search under 20 ms, one move of the pointer over the day chart under 5 ms.
#include "app/model/AppModel.h"
#include "app/views/reports/DayChart.h"
#include "app/views/reports/ReportsView.h"
#include "support/Calendar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vok;

namespace {

// A year of a studio: 50 people, 200 projects of 40 clients, some internal time.
StudioHours::Snapshot studioYear(const TimesheetPeriod& year, Instant readAt) {
    // Builds the records by arithmetic on the index, without randomness, so two calls for the same
    // period give equal records and differ in readAt alone.
    const Calendar calendar = Calendar::current();
    QList<Instant> workdays;
    // Steps by calendar days, not by 86,400 seconds, so a clock change does not shift the later
    // days. The start of the following year is excluded.
    for (Instant day = year.start; day < year.offset(1).start; day = calendar.addingDays(day, 1)) {
        if (calendar.date(day).dayOfWeek() <= 5)
            workdays << calendar.startOfDay(day);
    }
    StudioHours::Snapshot snapshot;
    for (int p = 0; p < 50; ++p)
        snapshot.people << QStringLiteral("Person %1").arg(p + 1, 2, 10, QLatin1Char('0'));
    // Repeated values share their storage, as the reader's interning leaves them.
    const QStringList tasks{"Design", "Drawings", "Site visit", "Meetings", "Admin", ""};
    // Parallel lists: one index gives a project's number, client and name. With p % 40, each
    // client has five projects, such as 3, 43, 83, 123 and 163 for client 3.
    QStringList numbers, clients, names, notes;
    for (int p = 0; p < 200; ++p) {
        numbers << QStringLiteral("2025-%1").arg(p, 3, 10, QLatin1Char('0'));
        clients << QStringLiteral("Client %1").arg(p % 40);
        names << QStringLiteral("Project %1").arg(p);
    }
    // 97 shares no factor with the 50 people or the 6 tasks, so the notes do not fall into step
    // with either.
    for (int n = 0; n < 97; ++n)
        notes << QStringLiteral("note %1").arg(n);
    const QString computer = QStringLiteral("Studio");
    const qsizetype count = 100'000;
    // The final size is known, so the list is allocated once instead of growing while records are
    // added.
    snapshot.records.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // Fifty records in a row cover all the people on one workday, then i / 50 moves to the
        // next workday and wraps at the end of the year. For i = 50: person 0, the second workday,
        // project 350 % 200 = 150, which is internal as a multiple of 25, and 900 * 3 = 2,700
        // seconds.
        const int person = int(i % 50);
        const int project = int((i * 7 + person) % 200);
        // Internal records leave number, client and project name empty, while person, day, note
        // and task are filled as for the others.
        const bool internal = project % 25 == 0;
        snapshot.records.append(
            StudioHours::Record{.id = QStringLiteral("s%1").arg(i),
                                .person = snapshot.people[person],
                                .day = workdays[(i / 50) % workdays.size()],
                                .seconds = double(900 * (1 + (i % 12))),
                                .projectNumber = internal ? QString() : numbers[project],
                                .clientName = internal ? QString() : clients[project],
                                .projectName = internal ? QString() : names[project],
                                .isInternal = internal,
                                .note = notes[int(i % 97)],
                                .computer = computer,
                                .task = tasks[int(i % tasks.size())]});
    }
    snapshot.readAt = readAt;
    return snapshot;
}

// A model showing last year, with a report of it already held, and the screen on it.
struct Fixture {
    // Members are built in the order they are declared, and each relies on those above: the model
    // on the directory, the snapshots on the year. Keep that order when adding one.
    QTemporaryDir root;
    AppModel model{std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json"))),
                   Desktop{}, root.filePath(QStringLiteral("data"))};
    // The year before the current one, so it is complete whenever the benchmark runs; the number
    // of workdays varies slightly with it.
    TimesheetPeriod year =
        TimesheetPeriod(TimesheetPeriod::Kind::year, Clock::now(), TimesheetPeriod::calendar())
            .offset(-1);
    // Dated 120 seconds before the second, so the two can be told apart by readAt though their
    // records are equal.
    StudioHours::Snapshot first = studioYear(year, Clock::now() - 120);
    StudioHours::Snapshot second = studioYear(year, Clock::now());
    ReportsView* view = nullptr;
    QImage frame{QSize(965, 760) * 2, QImage::Format_ARGB32_Premultiplied};

    Fixture() {
        // The period and the report are in the model before the view is made, so the view starts
        // with data. The paint at the end gets the first layout out of the way before timing
        // begins.
        model.setReportPeriod(year);
        model.setStudio(first);
        model.setStudioPeriod(year);
        view = new ReportsView(model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(965, 760);
        view->show();
        frame.setDevicePixelRatio(2);
        paint();
    }
    // The view goes first, in the destructor's body, while the model it refers to is still alive.
    ~Fixture() { delete view; }

    void paint() {
        // Lets updates posted by a model change reach the view before it is rendered.
        QCoreApplication::processEvents();
        view->render(&frame);
    }
};

void BM_ReadEndToPaintedScreen(benchmark::State& state) {
    Fixture f;
    // The fixture starts on the first snapshot and flip turns true on the first pass, so that pass
    // already stores the second. No iteration stores the snapshot the model already holds.
    bool flip = false;
    for (auto _ : state) {
        // What the end of a read stores, one snapshot after another.
        f.model.setStudio((flip = !flip) ? f.second : f.first);
        f.model.setIsReadingStudio(false);
        f.paint();
    }
}
BENCHMARK(BM_ReadEndToPaintedScreen)->Unit(benchmark::kMillisecond);

void BM_SearchKeystroke(benchmark::State& state) {
    Fixture f;
    const QString typed = QStringLiteral("project 1");
    qsizetype length = 0;
    for (auto _ : state) {
        // Runs from 1 to 9, the length of the query, then back to 1: "p", "pr", up to "project 1",
        // then "p" again.
        length = length % typed.size() + 1;
        f.model.setStudioQuery(typed.left(length));
        f.paint();
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_HoverChart(benchmark::State& state) {
    Fixture f;
    // Belongs to the view, so it is not deleted here.
    DayChart* chart = f.view->dayChart();
    QImage image(chart->size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    qsizetype bar = 0;
    for (auto _ : state) {
        // Moves on by one bar each time, so the pointer lands on a different bar than before as
        // long as the chart has at least two. With no bars the remainder would divide by zero.
        bar = (bar + 1) % chart->buckets().size();
        const QPointF at = chart->barArea(bar).center();
        // A move with no button pressed, aimed at the middle of the bar in the chart's own
        // coordinates.
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        // Delivered directly, not queued, so the chart has handled the move before it is rendered.
        // Rendering the chart alone keeps the rest of the screen out of the time.
        QApplication::sendEvent(chart, &move);
        chart->render(&image);
    }
}
BENCHMARK(BM_HoverChart)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Has to exist before any widget, and so before the benchmarks build their fixtures.
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

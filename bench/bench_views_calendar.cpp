// The History calendar of a busy month: 1,500 sessions in January 2025, overlapping, over
// sixty clients. Goals: the month grid built and painted under 20 ms, the week calendar of
// the busiest week under 15 ms.
#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "app/model/AppModel.h"
#include "app/views/history/HistoryCalendar.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"
#include "sync/TimesheetPeriod.h"

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace vok;

namespace {

// The load per day follows from this count: spread over the 54 slots below, 1,500 sessions give a
// weekday 54 or 56 and a weekend day 27 or 28.
constexpr int kSessions = 1'500;

// Sessions every 15 minutes from 07:00, 40 minutes long, so that three overlap at a time;
// weekdays get twice the sessions of weekend days.
void fillMonth(const QString& data, const QString& settingsFile) {
    QDir().mkpath(data);
    auto defaults = std::make_shared<Defaults>(settingsFile);
    // The id read here keys both the settings and the store's location, so the two belong to the
    // same administration.
    const Administration local = AdministrationRegistry::currentAdministration(*defaults);
    AdministrationRegistry::completeSetup(*defaults);
    AppSettings(local.id, defaults).setChecksForUpdates(false);
    EntryStore store(EntryStore::url(local.id, data));
    const Calendar calendar = Calendar::current();

    // A date listed twice is drawn twice as often. January 2025 has 23 weekdays and 8 weekend
    // days, so there are 23 * 2 + 8 = 54 slots.
    QList<QDate> slots;
    for (int day = 1; day <= 31; ++day) {
        const QDate date(2025, 1, day);
        slots.append(date);
        if (date.dayOfWeek() <= 5)
            slots.append(date);
    }
    QList<TimeEntry> entries;
    QHash<QDate, int> perDay;
    for (int i = 0; i < kSessions; ++i) {
        const QDate date = slots[i % slots.size()];
        // Numbers the sessions within their day. The highest k is 55, which starts at 20:45 and
        // ends at 21:25, so no session crosses midnight.
        const int k = perDay[date]++;
        const Instant start = calendar.instant(date, QTime(7, 0)) + k * 900.0;
        // The 300 project numbers are a multiple of the 60 clients, so a project keeps one client:
        // i = 7 and i = 307 both give project 7 and client 7.
        const int client = i % 60;
        entries.append(TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                 .machineName = QStringLiteral("Desk"),
                                 .startedAt = start,
                                 .endedAt = start + 2400,
                                 .projectSerial = QStringLiteral("P%1").arg(10000 + i % 300),
                                 .projectName = QStringLiteral("Project %1").arg(i % 300),
                                 .isInternal = false,
                                 .clientName = QStringLiteral("Client %1").arg(client),
                                 .createdAt = start,
                                 .updatedAt = start});
    }
    store.saveAll(entries);
}

struct Books {
    // Declared before the model so that it is destroyed after it: the directory must outlast
    // whatever the model holds open in it.
    QTemporaryDir root;
    std::unique_ptr<AppModel> model;

    Books() {
        const QString data = root.filePath(QStringLiteral("data"));
        const QString settings = root.filePath(QStringLiteral("settings.json"));
        // The files have to be written before the model is made on the same paths; the store used
        // for filling is gone by then.
        fillMonth(data, settings);
        model = std::make_unique<AppModel>(std::make_shared<Defaults>(settings), Desktop{}, data);
        QCoro::waitFor(model->bootstrap());
        model->setHistoryLayout(HistoryLayout::calendar);
    }

    void show(HistoryScope scope, QDate day) {
        // The day is set first, since the scope is then shown around it. The events processed last
        // let posted updates land before anything is measured.
        model->setHistoryDay(Calendar::current().instant(day));
        QCoro::waitFor(model->showScope(scope));
        QCoreApplication::processEvents();
    }
};

// Builds the calendar from the model and paints it once, as opening the screen does.
void paintCalendar(benchmark::State& state, AppModel& model) {
    // 1930 by 1520 real pixels; with the ratio of 2 they cover the 965 by 760 of the widget.
    QImage frame(QSize(965, 760) * 2, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    for (auto _ : state) {
        // Made inside the loop, so construction, layout, painting and destruction all count
        // towards the time.
        HistoryCalendar calendar(model);
        // Must be set before show(), which then lays the widget out without putting a window on
        // the screen.
        calendar.setAttribute(Qt::WA_DontShowOnScreen);
        calendar.resize(965, 760);
        calendar.show();
        calendar.render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
}

void BM_MonthGrid(benchmark::State& state) {
    Books books;
    books.show(HistoryScope::month, QDate(2025, 1, 15));
    state.counters["sessions"] = double(books.model->periodEntries().size());
    paintCalendar(state, *books.model);
}
BENCHMARK(BM_MonthGrid)->Unit(benchmark::kMillisecond);

void BM_BusiestWeek(benchmark::State& state) {
    Books books;
    // Monday 13 to Sunday 19 January: five full weekdays and a weekend.
    books.show(HistoryScope::week, QDate(2025, 1, 15));
    // Expected to be 336 for this week: five weekdays of 56 sessions and two weekend days of 28.
    state.counters["sessions"] = double(books.model->periodEntries().size());
    paintCalendar(state, *books.model);
}
BENCHMARK(BM_BusiestWeek)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // QApplication has already taken its own arguments out and this takes the benchmark flags, so
    // what is left over is unknown and ends the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

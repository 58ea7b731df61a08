// Making the studio report page of a year of 100,000 sessions (40 people, 60 clients, 300
// projects). With "--write-report <file>" it writes that page instead, for
// bench/htmlreport_render.sh to time in the browser.

#include "report/HTMLReport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>

using namespace vok;

namespace {

// The time zone is fixed, so day boundaries do not depend on the machine that runs the benchmark.
const Calendar& calendar() {
    static const Calendar iso = Calendar::iso8601(QTimeZone("Europe/Amsterdam"));
    return iso;
}

const TimesheetPeriod& year() {
    // Any moment inside the year would do: 1 June selects the whole of 2025.
    static const TimesheetPeriod period(TimesheetPeriod::Kind::year,
                                        calendar().instant(QDate(2025, 6, 1)), calendar());
    return period;
}

// Made once, on first use. The seed is fixed, so repeated runs of one build time the same records.
// Adding or moving a call to random() changes every record after it.
const StudioHours::Snapshot& snapshot() {
    static const StudioHours::Snapshot made = [] {
        StudioHours::Snapshot snapshot;
        std::mt19937 random(11);
        // The last task is empty, so about one record in eight has none.
        const QStringList tasks{"General", "Design",     "Review", "Meetings",
                                "Drawing", "Site visit", "Admin",  ""};
        const QStringList words{"facade", "detail", "sketch",   "client call", "revision", "model",
                                "permit", "budget", "planning", "Ürban",       "layout",   "café"};
        for (int p = 0; p < 40; ++p)
            snapshot.people << QStringLiteral("Person %1 Example").arg(p, 2, 10, QLatin1Char('0'));
        const Instant start = year().start;
        for (int i = 0; i < 100'000; ++i) {
            StudioHours::Record r;
            r.id = QStringLiteral("S%1").arg(i);
            r.person = snapshot.people[int(random() % 40)];
            // Offsets 0 to 364 cover 2025 exactly, from 1 January to 31 December. Taking the start
            // of the day gives all records of one day the same value, which the sort below relies
            // on.
            r.day = calendar().startOfDay(calendar().addingDays(start, int(random() % 365)));
            r.seconds = double(300 + random() % 14'000);
            const int project = int(random() % 300);
            // Projects 0, 25, 50 and so on to 275 are internal and carry no number: 12 of the 300.
            r.isInternal = project % 25 == 0;
            r.projectNumber = r.isInternal ? QString() : QStringLiteral("2025-%1").arg(project);
            // Client and name follow from the project number alone, so a project looks the same in
            // all its records. Project 61 always has Client 1 and the word "detail".
            r.clientName = QStringLiteral("Client %1").arg(project % 60);
            r.projectName = QStringLiteral("Project %1 %2").arg(project).arg(words[project % 12]);
            r.task = tasks[int(random() % 8)];
            r.note = words[int(random() % 12)] + u' ' + words[int(random() % 12)];
            r.computer = QStringLiteral("Mac %1").arg(r.person);
            snapshot.records << r;
        }
        // Orders by day, then by person. The stable sort leaves one person's records of a day in
        // the order they were generated.
        std::stable_sort(snapshot.records.begin(), snapshot.records.end(),
                         [](const auto& a, const auto& b) {
                             return a.day != b.day ? a.day < b.day : a.person < b.person;
                         });
        return snapshot;
    }();
    return made;
}

QString page(const QString& query) {
    return HTMLReport::make(snapshot(), year(), QStringLiteral("Analytics"), query,
                            QStringLiteral("sessions.csv"), calendar(),
                            QLocale(QLocale::English, QLocale::UnitedStates));
}

void BM_YearOf100kRows(benchmark::State& state) {
    // Builds the records before the loop; otherwise the first pass would pay for them.
    snapshot();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString text = page(QString());
        // QString counts UTF-16 units, so this is not the size of the UTF-8 file.
        size = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_YearOf100kRows)->Unit(benchmark::kMillisecond);

void BM_YearOf100kRowsSearched(benchmark::State& state) {
    snapshot();
    // The names and notes hold "café", so this finds them only if the search ignores accents.
    for (auto _ : state)
        benchmark::DoNotOptimize(page(QStringLiteral("cafe")).constData());
}
BENCHMARK(BM_YearOf100kRowsSearched)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Handled before the benchmark library sees the arguments, and no benchmark runs in this mode.
    if (argc == 3 && std::strcmp(argv[1], "--write-report") == 0) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        // The flush is part of the check: a write may only fill the buffer, and a full disk would
        // otherwise go unnoticed and still exit with 0.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(page(QString()).toUtf8()) < 0 || !file.flush()) {
            std::fprintf(stderr, "cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Reading a large studio folder back and working over a year of it: 50 people with two years
// of weekly and monthly timesheets (about 100,000 sessions a year). Also a studio of 30 people
// over five years, as a person's Analytics opens on it.

#include "report/StudioHours.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace vok;

namespace {

// Built on first call and kept for the run. Sheets are written and read back in this same zone, so
// the local times in them mean the same instants both ways.
const QTimeZone& zone() {
    static const QTimeZone amsterdam("Europe/Amsterdam");
    return amsterdam;
}

// Owns the temporary directory: QTemporaryDir deletes the tree when the Studio is destroyed, so
// the Studio must outlive every read of `folder`. It can't be copied, which is why it is handed
// around by unique_ptr or reference.
struct Studio {
    QTemporaryDir temp;
    QString folder;
    qsizetype countedSessions = 0;
};

void writeSheet(const QString& path, const QString& text) {
    // Dropping the last section leaves the parent folder: "a/b/c.csv" gives "a/b". mkpath does
    // nothing if it already exists.
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
}

// A studio folder of `people` people, each with the sessions of every working day of the
// years as week and month sheets, counting the sessions of `countedYear`.
std::unique_ptr<Studio> makeStudio(int people, int firstYear, int lastYear, int countedYear) {
    auto studio = std::make_unique<Studio>();
    studio->folder = studio->temp.path();
    const Calendar calendar = Calendar::iso8601(zone());
    const QString hours = Timesheet::root(studio->folder);
    // The fixed seed gives the same sessions on each run of a build, so timings can be compared
    // between runs.
    std::mt19937 random(7);
    const QStringList clients{"Acme",   "Globex", "Initech",  "Umbrella",  "Hooli",
                              "Stark",  "Wayne",  "Wonka",    "Cyberdyne", "Soylent",
                              "Tyrell", "Oscorp", "Aperture", "Vandelay",  "Pied Piper"};
    const QStringList tasks{"General", "Design", "Review", "Meetings", "Drawing", "Site visit"};
    // One word starts with a letter outside ASCII, so that searches such as "ÜRBAN" and "urb" have
    // accented text to work on.
    const QStringList words{"facade", "detail", "sketch",   "client call", "revision", "model",
                            "permit", "budget", "planning", "Ürban",       "layout"};
    for (int p = 0; p < people; ++p) {
        const QString person = QStringLiteral("Person %1 Example").arg(p);
        const QString personFolder = hours + u'/' + Timesheet::safeName(person);
        QDir().mkpath(personFolder);
        writeSheet(
            personFolder + QStringLiteral("/.person.json"),
            QString::fromUtf8(
                TimesheetFolder::Marker{QStringLiteral("M%1").arg(p), person, 1.7e9}.encoded()));
        // Keyed by the start of the period. Each session goes into both maps, so it is written
        // twice: once in a week sheet and once in a month sheet.
        QMap<Instant, QList<TimeEntry>> weeks, months;
        // The bound is the first day after the last year, so 31 December is still included.
        for (QDate day(firstYear, 1, 1); day < QDate(lastYear + 1, 1, 1); day = day.addDays(1)) {
            if (day.dayOfWeek() > 5)
                continue;
            // A day can't run past midnight: eight sessions of at most 5,399 s with seven gaps of
            // 300 s take 45,292 s, which ends just after 21:04. So the year, week and month of
            // `day` hold for all its sessions.
            Instant start = calendar.instant(day, QTime(8, 30));
            // Eight sessions on each of the 261 working days of 2025 make 2,088 a person, or
            // 104,400 for 50 people.
            for (int s = 0; s < 8; ++s) {
                TimeEntry entry;
                // Person, Julian day and position in the day make the id unique, and the week and
                // month copies of a session carry the same one.
                entry.id = QStringLiteral("%1-%2-%3").arg(p).arg(day.toJulianDay()).arg(s);
                entry.machineName = QStringLiteral("Mac-%1").arg(p);
                entry.startedAt = start;
                // 1,800 to 5,399 seconds: from half an hour to just under an hour and a half.
                entry.endedAt = start + 1800 + double(random() % 3600);
                const int project = int(random() % 40);
                entry.projectSerial = QStringLiteral("2025-%1").arg(project, 3, 10, QChar(u'0'));
                entry.projectName = QStringLiteral("Project %1").arg(project);
                // Derived from the project, so a project has the same client in every session.
                // With 15 clients, projects 0, 15 and 30 all belong to the first.
                entry.clientName = clients[project % clients.size()];
                entry.task = tasks[int(random() % tasks.size())];
                entry.note = words[int(random() % words.size())] + u' ' +
                             words[int(random() % words.size())];
                entry.isInternal = random() % 20 == 0;
                entry.createdAt = entry.updatedAt = *entry.endedAt;
                start = *entry.endedAt + 300;
                // The lists take copies, so the entry must be complete by this point.
                weeks[calendar.startOfWeek(entry.startedAt)] << entry;
                months[calendar.startOfMonth(entry.startedAt)] << entry;
                // Counted here, once per session, and not per sheet, where each would count
                // double.
                if (day.year() == countedYear)
                    ++studio->countedSessions;
            }
        }
        // Used for both kinds. A map key is the start of its period, which is enough to build the
        // period and from it the sheet's file name.
        const auto write = [&](TimesheetPeriod::Kind kind,
                               const QMap<Instant, QList<TimeEntry>>& sheets) {
            for (auto it = sheets.begin(); it != sheets.end(); ++it) {
                const TimesheetPeriod period(kind, it.key(), calendar);
                const Timesheet sheet(period, person, it.value());
                writeSheet(Timesheet::file(personFolder, period, calendar), sheet.csv(zone()));
            }
        };
        write(TimesheetPeriod::Kind::week, weeks);
        write(TimesheetPeriod::Kind::month, months);
    }
    return studio;
}

// Made on the first call and shared by the benchmarks after that. They may only read it, as a
// change would carry over into the next one.
Studio& studio() {
    static const std::unique_ptr<Studio> made = makeStudio(50, 2025, 2026, 2025);
    return *made;
}

TimesheetPeriod year2025() {
    const Calendar calendar = Calendar::iso8601(zone());
    return TimesheetPeriod(TimesheetPeriod::Kind::year, calendar.instant(QDate(2025, 6, 1)),
                           calendar);
}

// Read once for the benchmarks that work on records already in memory. Call it outside timed code,
// since the first call pays for the whole read and perhaps for making the studio.
const StudioHours::Snapshot& snapshot2025() {
    static const StudioHours::Snapshot snapshot =
        StudioHours::read(studio().folder, year2025(), zone());
    return snapshot;
}

void ReadOneYear(benchmark::State& state) {
    const QString folder = studio().folder;
    qsizetype records = 0;
    for (auto _ : state) {
        auto snapshot = StudioHours::read(folder, year2025(), zone());
        records = snapshot.records.size();
        benchmark::DoNotOptimize(records);
        // Dropping the result is not part of reading.
        state.PauseTiming();
        snapshot = StudioHours::Snapshot();
        state.ResumeTiming();
    }
    // Shown side by side, so the number of records read can be held against the number of sessions
    // generated for that year.
    state.counters["records"] = double(records);
    state.counters["sessions_2025"] = double(studio().countedSessions);
}
BENCHMARK(ReadOneYear)->Unit(benchmark::kMillisecond)->MinTime(3);

// Unlike ReadOneYear, the result is dropped inside the timed loop, so freeing it is part of this
// figure.
void ReadOneMonth(benchmark::State& state) {
    const Calendar calendar = Calendar::iso8601(zone());
    const TimesheetPeriod march(TimesheetPeriod::Kind::month, calendar.instant(QDate(2025, 3, 5)),
                                calendar);
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioHours::read(studio().folder, march, zone()));
}
BENCHMARK(ReadOneMonth)->Unit(benchmark::kMillisecond);

void TotalsOverAYear(benchmark::State& state) {
    const auto& snapshot = snapshot2025();
    const Calendar calendar = Calendar::iso8601(zone());
    // The rows are picked once before the loop, so only the grouping is timed. One iteration is
    // all four totals together.
    const QList<StudioHours::Record> rows = snapshot.recordsIn(year2025(), calendar);
    for (auto _ : state) {
        benchmark::DoNotOptimize(StudioHours::Snapshot::byPerson(rows));
        benchmark::DoNotOptimize(StudioHours::Snapshot::byClient(rows));
        benchmark::DoNotOptimize(StudioHours::Snapshot::byProject(rows));
        benchmark::DoNotOptimize(StudioHours::Snapshot::byTask(rows));
    }
    state.counters["rows"] = double(rows.size());
}
BENCHMARK(TotalsOverAYear)->Unit(benchmark::kMillisecond);

void ChartOverAYear(benchmark::State& state) {
    const auto& snapshot = snapshot2025();
    const Calendar calendar = Calendar::iso8601(zone());
    const QList<StudioHours::Record> rows = snapshot.recordsIn(year2025(), calendar);
    for (auto _ : state)
        benchmark::DoNotOptimize(StudioHours::Snapshot::buckets(year2025(), rows, calendar));
}
BENCHMARK(ChartOverAYear)->Unit(benchmark::kMillisecond);

// One keystroke once the snapshot's text is folded (the first search folds it).
void SearchKeystroke(benchmark::State& state) {
    const auto& snapshot = snapshot2025();
    const Calendar calendar = Calendar::iso8601(zone());
    const TimesheetPeriod year = year2025();
    // The result is not needed. This search gets the one-time folding done before the timed loop.
    snapshot.recordsIn(year, QStringLiteral("x"), calendar);
    // A word being typed letter by letter, the same word accented in capitals, a client, a
    // project, and a text that matches nothing. The loop cycles through them, so the figure is an
    // average over the mix.
    const QStringList queries{"u", "ur", "urb", "ÜRBAN", "acme", "project 1", "zzz"};
    int i = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        found = snapshot.recordsIn(year, queries[i++ % queries.size()], calendar).size();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(SearchKeystroke)->Unit(benchmark::kMillisecond);

// The first search over a fresh snapshot, which folds every record's text once.
void FirstSearch(benchmark::State& state) {
    const Calendar calendar = Calendar::iso8601(zone());
    const TimesheetPeriod year = year2025();
    for (auto _ : state) {
        state.PauseTiming();
        StudioHours::Snapshot fresh = snapshot2025();
        // A copied Qt container shares its storage until it is detached. Doing that here gives the
        // copy its own records while the timer is stopped.
        fresh.records.detach();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fresh.recordsIn(year, QStringLiteral("acme"), calendar));
    }
}
BENCHMARK(FirstSearch)->Unit(benchmark::kMillisecond);

// A studio of 30 people with five years of sheets, as one of them opens Analytics: this
// month's sheets read and its first figures (totals by person, the chart, who has nothing).
void OpenAnalyticsOnFiveYears(benchmark::State& state) {
    // Static because the library may call this function several times while it settles the
    // iteration count. The 1,304 working days give about 313,000 sessions, made only if this
    // benchmark runs.
    static const std::unique_ptr<Studio> fiveYears = makeStudio(30, 2022, 2026, 2026);
    const Calendar calendar = Calendar::iso8601(zone());
    // December 2026 is the last month generated, so nearly five years of other sheets lie beside
    // the ones wanted.
    const TimesheetPeriod month(TimesheetPeriod::Kind::month, calendar.instant(QDate(2026, 12, 15)),
                                calendar);
    qsizetype rows = 0;
    for (auto _ : state) {
        const StudioHours::Snapshot snapshot = StudioHours::read(fiveYears->folder, month, zone());
        const StudioHours::Rows shown = snapshot.rowsIn(month, QString(), calendar);
        benchmark::DoNotOptimize(StudioHours::Snapshot::byPerson(shown));
        benchmark::DoNotOptimize(StudioHours::Snapshot::buckets(month, shown, calendar));
        benchmark::DoNotOptimize(snapshot.peopleWithNothing(month, calendar));
        rows = shown.size();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(OpenAnalyticsOnFiveYears)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Fixes the default locale, so results don't depend on the settings of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Makes the large studio before any benchmark starts, which keeps its long generation out of
    // their timings.
    studio();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

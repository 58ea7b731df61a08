// Project picker search: the index is searched at every keystroke.
#include "model/ProjectIndex.h"
#include "model/Search.h"

#include <QCoreApplication>
#include <QLocale>
#include <benchmark/benchmark.h>

namespace {

using vok::Project;
using vok::ProjectIndex;

// Everything follows from the index, so the list is the same in each run. Project 7 is P200007,
// "Brochure 7", for Café Noir.
QList<Project> projects(int count) {
    static const char* clients[] = {"Acme Corporation", "Café Noir",         "Bakkerij de Vries",
                                    "Müller & Söhne",   "Northwind Traders", "Studio Zuid"};
    static const char* kinds[] = {"Website redesign", "Brochure", "Annual report",
                                  "Brand identity",   "Campaign", "Intranet"};
    QList<Project> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString serial = QStringLiteral("P%1%2").arg(20 + i % 7).arg(i, 4, 10, QChar(u'0'));
        // The client changes only after all six kinds have passed, which gives 36 combinations
        // before they repeat.
        out.append(Project{serial, QString::fromUtf8(kinds[i % 6]) + u' ' + QString::number(i),
                           QString::fromUtf8(clients[(i / 6) % 6]), true, 0, 0});
    }
    return out;
}

const ProjectIndex& index10k() {
    static const ProjectIndex index(projects(10'000));
    return index;
}

void searchWithLimit(benchmark::State& state, const char* query) {
    // Fetched before the loop, so the first benchmark to run does not time the building of the
    // shared index.
    const ProjectIndex& index = index10k();
    const QString q = QString::fromUtf8(query);
    for (auto _ : state) {
        auto found = index.matching(q, 200);
        benchmark::DoNotOptimize(found);
    }
}

// A rare needle walks all 10,000 keys: the worst case.
BENCHMARK_CAPTURE(searchWithLimit, rare, "zzq")->Unit(benchmark::kMicrosecond);
// The serial of the last project: 9999 % 7 is 3, which gives P23 followed by 9999. No other
// project has it.
BENCHMARK_CAPTURE(searchWithLimit, oneMatch, "p239999")->Unit(benchmark::kMicrosecond);
// Its first letter is in every key several times, the rest nowhere.
BENCHMARK_CAPTURE(searchWithLimit, commonFirstLetter, "ezq")->Unit(benchmark::kMicrosecond);
// Typed in capitals and without the umlaut, to find "Müller & Söhne", the client of about one
// project in six.
BENCHMARK_CAPTURE(searchWithLimit, accented, "MULLER")->Unit(benchmark::kMicrosecond);
// Far more than 200 projects contain this letter, so the limit comes into play.
BENCHMARK_CAPTURE(searchWithLimit, common, "e")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(searchWithLimit, empty, "")->Unit(benchmark::kMicrosecond);

void buildIndex(benchmark::State& state) {
    const QList<Project> list = projects(10'000);
    for (auto _ : state) {
        // The index is also destroyed in each pass, so the time covers both building and freeing
        // it.
        ProjectIndex index(list);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(buildIndex)->Unit(benchmark::kMillisecond);

void foldAsciiName(benchmark::State& state) {
    const QString name = QStringLiteral("Northwind Traders Website Redesign 2026");
    for (auto _ : state) {
        QString folded = vok::Search::fold(name);
        benchmark::DoNotOptimize(folded);
    }
}
BENCHMARK(foldAsciiName);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, and so before the index is first built, to keep the machine's
    // own locale out of the results.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

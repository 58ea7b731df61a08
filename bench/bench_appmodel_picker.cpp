// One keystroke in the panel's picker over an administration of 10,000 projects with 200
// recent sessions: the search text changes, the first match is armed and the picker reads its
// list and both caption facts, as the panel redraws. Goal: under 1 ms per keystroke.
#include "BenchLargeBooks.h"
#include "app/model/AppModel.h"
#include "support/Uuid.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <memory>

using namespace vok;

namespace {

constexpr int kRecent = 200;

struct Books : bench::ManyProjects {
    Books() {
        // Recent sessions spread over 50 projects, the newest first in the tracker's list.
        QList<TimeEntry> sessions;
        for (int i = 0; i < kRecent; ++i) {
            const Project& project = projects[(i * 7919) % 50 * 97];
            const Instant start = now - double(i + 1) * 3600;
            sessions.append(TimeEntry{.id = newUuidString(),
                                      .machineName = QStringLiteral("Here"),
                                      .startedAt = start,
                                      .endedAt = start + 1800,
                                      .projectSerial = project.serial,
                                      .projectName = project.name,
                                      .clientName = project.clientName,
                                      .createdAt = start,
                                      .updatedAt = start});
        }
        model->store()->saveAll(sessions);
        model->tracker()->reload();
    }
};

// What the panel reads after each key.
void keystroke(AppModel& model, const QString& text) {
    model.setProjectFilter(text);
    model.armFirstMatch();
    benchmark::DoNotOptimize(model.pickerProjects());
    benchmark::DoNotOptimize(model.isShowingRecentProjects());
    benchmark::DoNotOptimize(model.pickerIsTruncated());
}

// Typing a query letter by letter, then erasing it: every prefix is one keystroke.
void typing(benchmark::State& state, const QString& query) {
    Books books;
    const QStringList steps = bench::keystrokes(query);
    qsizetype step = 0;
    for (auto _ : state) {
        keystroke(*books.model, steps[step]);
        step = (step + 1) % steps.size();
    }
}

// Matches run from every project (the limit of 200 cuts them) to a handful.
void BM_TypeAProjectName(benchmark::State& state) {
    typing(state, QStringLiteral("project 4711"));
}
BENCHMARK(BM_TypeAProjectName)->Unit(benchmark::kMicrosecond);

// Few or no matches: the search walks the whole index.
void BM_TypeARareText(benchmark::State& state) {
    typing(state, QStringLiteral("uberarbeitung 9999"));
}
BENCHMARK(BM_TypeARareText)->Unit(benchmark::kMicrosecond);

// An empty search text shows the recent list: the recent sessions' projects looked up.
void BM_EmptyQueryAndArrows(benchmark::State& state) {
    Books books;
    books.model->setProjectFilter(QString());
    for (auto _ : state) {
        books.model->moveArm(1);
        benchmark::DoNotOptimize(books.model->pickerProjects());
        benchmark::DoNotOptimize(books.model->isShowingRecentProjects());
        benchmark::DoNotOptimize(books.model->pickerIsTruncated());
    }
}
BENCHMARK(BM_EmptyQueryAndArrows)->Unit(benchmark::kMicrosecond);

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

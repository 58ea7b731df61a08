// The list screens of the main window over large books. Goals: with 10,000 projects the
// Projects screen opens and paints in under 60 ms and one search keystroke repaints in under
// 10 ms; with 5,000 deleted sessions the Deleted screen opens in under 40 ms.
#include "app/model/AppModel.h"
#include "app/model/SerialQueue.h"
#include "app/views/settings/DeletedSettings.h"
#include "app/views/settings/ProjectSettings.h"
#include "model/Project.h"
#include "support/Instant.h"
#include "support/Uuid.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace vok;

namespace {

// The project and session counts work together: stepping by five through 10,000 projects reaches
// 2,000 of them, so 20,000 sessions make ten for each project reached.
constexpr int kProjects = 10'000;
constexpr int kSessions = 20'000;
constexpr int kDeleted = 5'000;

struct Books {
    // The directory is declared first and so destroyed last, after the model that works in it.
    QTemporaryDir root;
    std::unique_ptr<AppModel> model;
    // One image serves all paints of a benchmark, so allocating it is not part of the time. It
    // holds 965 by 760 points at a ratio of 2, the size the screens are given.
    QImage image{QSize(965, 760) * 2, QImage::Format_ARGB32_Premultiplied};

    Books() {
        image.setDevicePixelRatio(2);
        // The settings file and the data directory are new and empty here. The benchmarks add what
        // they need through addProjects() or addDeleted() before a screen is opened.
        auto defaults = std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
        model =
            std::make_unique<AppModel>(defaults, Desktop{}, root.filePath(QStringLiteral("data")));
    }

    void addProjects() {
        // Taken once, so that all the times below are offsets from the same instant.
        const Instant now = Clock::now();
        QList<Project> projects;
        for (int i = 0; i < kProjects; ++i)
            projects.append(
                Project{.serial = QStringLiteral("26.%1").arg(i, 5, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1 Überarbeitung").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i % 40),
                        .isActive = i % 7 != 0,
                        .updatedAt = now - 86400,
                        .createdAt = now - 30 * 86400});
        // The local list is kept after the merge because the sessions below copy their serial,
        // name and client from it.
        model->store()->mergeProjects(projects);
        // Sessions on every fifth project over the last months.
        QList<TimeEntry> sessions;
        for (int i = 0; i < kSessions; ++i) {
            // For i = 3 this is project 15, and i = 2003 comes back to it, since 10,015 % 10,000 =
            // 15.
            const Project& project = projects[(i * 5) % kProjects];
            // Spreads the starts over 200 days. The extra hour lets the newest session, half an
            // hour long, end before now.
            const Instant start = now - (i % 200) * 86400.0 - 3600;
            sessions.append({.id = newUuidString(),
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
        // The sessions went straight into the store, so the tracker is made to read them before a
        // screen asks for figures.
        model->tracker()->reload();
    }

    // Fills the store with sessions that already carry a deletion time, spread over 40 hours. They
    // name their projects themselves; no project is added to the store. Every third one has a
    // note, so rows with and without one are both painted.
    void addDeleted() {
        const Instant now = Clock::now();
        QList<TimeEntry> sessions;
        for (int i = 0; i < kDeleted; ++i) {
            const Instant start = now - (i % 300) * 86400.0 - 7200;
            sessions.append({.id = newUuidString(),
                             .machineName = QStringLiteral("Here"),
                             .startedAt = start,
                             .endedAt = start + 1500,
                             .projectSerial = QStringLiteral("P%1").arg(i % 50),
                             .projectName = QStringLiteral("Project %1").arg(i % 50),
                             .clientName = QStringLiteral("Client %1").arg(i % 9),
                             .note = i % 3 ? QString() : QStringLiteral("sketches"),
                             .createdAt = start,
                             .updatedAt = start,
                             .deletedAt = now - (i % 40) * 3600.0});
        }
        model->store()->saveAll(sessions);
    }

    void paint(QWidget& widget) {
        // render() draws over what the image holds, so the previous frame is cleared first.
        image.fill(Qt::transparent);
        widget.render(&image);
    }
};

// Runs the main thread's events until the worker's answer has landed.
void finishLoads() {
    // The worker has to finish before the events run, or its answer might not be queued yet.
    // Several rounds follow because handling one event can post others, such as a layout or an
    // update.
    SerialQueue::waitForLocalWork(600'000);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Returns with the screen shown but its loads possibly still under way; the caller decides whether
// to wait with finishLoads(). The screen refers to the model in books and must be destroyed before
// it.
std::unique_ptr<ProjectSettings> openProjects(Books& books) {
    auto screen = std::make_unique<ProjectSettings>(*books.model);
    screen->setAttribute(Qt::WA_DontShowOnScreen);
    screen->resize(965, 760);
    screen->show();
    return screen;
}

// From nothing to the painted list with every project's figures.
void BM_ProjectsOpen(benchmark::State& state) {
    Books books;
    books.addProjects();
    for (auto _ : state) {
        // A new screen each time over the same books, so filling the store stays outside the
        // measurement.
        auto screen = openProjects(books);
        finishLoads();
        books.paint(*screen);
        // Tearing the screen down is not part of opening it, so the clock stands still meanwhile.
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectsOpen)->Unit(benchmark::kMillisecond);

// The first paint, before the usage figures have come back from the worker.
void BM_ProjectsFirstPaint(benchmark::State& state) {
    Books books;
    books.addProjects();
    for (auto _ : state) {
        auto screen = openProjects(books);
        // No events are processed between showing and painting, so an answer from the worker
        // cannot be delivered to the screen first.
        books.paint(*screen);
        state.PauseTiming();
        // The outstanding load is finished off the clock; otherwise its work could run into the
        // next iteration's time.
        finishLoads();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectsFirstPaint)->Unit(benchmark::kMillisecond);

// One key typed or erased in the search field, and the repaint.
void BM_ProjectsSearchKeystroke(benchmark::State& state) {
    Books books;
    books.addProjects();
    auto screen = openProjects(books);
    finishLoads();
    // Found by object name. Renaming the field in the screen would give null here and crash at
    // setText().
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    // Written without the umlaut and in another word order than the names, which read "Project 47
    // Überarbeitung".
    const QString query = QStringLiteral("uberarbeitung 47");
    QStringList steps;
    // Sixteen prefixes growing from "u" to the whole query, then sixteen shrinking to the empty
    // text: 32 steps. Neighbours differ by one character, also from the last step back to the
    // first, so each setText() is a real change.
    for (qsizetype n = 1; n <= query.size(); ++n)
        steps.append(query.left(n));
    for (qsizetype n = query.size() - 1; n >= 0; --n)
        steps.append(query.left(n));
    qsizetype step = 0;
    for (auto _ : state) {
        field->setText(steps[step]);
        books.paint(*screen);
        step = (step + 1) % steps.size();
    }
}
BENCHMARK(BM_ProjectsSearchKeystroke)->Unit(benchmark::kMillisecond);

// The first key typed after opening: the search keys are made then.
void BM_ProjectsFirstKeystroke(benchmark::State& state) {
    Books books;
    books.addProjects();
    for (auto _ : state) {
        // The screen is made anew and loaded off the clock, because a second key on the same
        // screen would no longer be the first. The time covers the text change and one paint.
        state.PauseTiming();
        auto screen = openProjects(books);
        finishLoads();
        auto* field = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
        state.ResumeTiming();
        field->setText(QStringLiteral("u"));
        books.paint(*screen);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectsFirstKeystroke)->Unit(benchmark::kMillisecond);

void BM_DeletedOpen(benchmark::State& state) {
    Books books;
    books.addDeleted();
    for (auto _ : state) {
        auto screen = std::make_unique<DeletedSettings>(*books.model);
        screen->setAttribute(Qt::WA_DontShowOnScreen);
        screen->resize(965, 760);
        screen->show();
        // Unlike the first paint of the projects, this waits for the load, so the time runs up to
        // the filled list.
        finishLoads();
        books.paint(*screen);
        state.PauseTiming();
        screen.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeletedOpen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    // Runs after QApplication has removed the arguments it knows, and removes the benchmark's own.
    // A leftover argument stops the program before any benchmark starts.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

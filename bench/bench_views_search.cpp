// The Search screen over ten years of one person's books: 100,000 sessions over 2,000
// projects. Each run is what the user waits for after the pause that follows the last
// keystroke: the model's search and totals, then the screen showing the results (summary,
// project cards) laid out and painted into an image. Goal: under 50 ms.
#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "app/views/main/SearchResultsList.h"
#include "app/views/main/SearchView.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

using namespace vok;

namespace {

constexpr int kSessions = 100'000;
constexpr int kProjects = 2'000;
constexpr int kClients = 300;
constexpr Instant kFirstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
constexpr int kDays = 3652;                  // ten years
constexpr Instant kNow = kFirstDay + kDays * 86400.0;

// The pause is not what is measured: every sleep ends on the next turn of the event loop.
class NoPause final : public Sleeper {
public:
    QCoro::Task<> sleep(double, Job) override {
        Wake wake;
        wake.finish();
        co_await wake.finished();
    }
};

struct Books {
    QTemporaryDir dir;
    QString dataFolder = dir.filePath(QStringLiteral("data"));
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(dir.filePath(QStringLiteral("settings.json")));

    Books() {
        std::mt19937_64 random(42);
        QDir().mkpath(dataFolder);
        EntryStore store(EntryStore::url(QStringLiteral("default"), dataFolder));
        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        QList<Project> projects;
        for (int i = 0; i < kProjects; ++i)
            projects.append(Project{
                .serial = QStringLiteral("P%1").arg(15000 + i),
                .name = QStringLiteral("Project %1 %2").arg(i).arg(QLatin1String(words[i % 12])),
                .clientName = QStringLiteral("Client %1").arg(i % kClients),
                .updatedAt = kFirstDay,
                .createdAt = kFirstDay});
        store.mergeProjects(projects);
        QList<TimeEntry> sessions;
        sessions.reserve(kSessions);
        std::uniform_int_distribution<int> pick(0, kProjects - 1);
        std::uniform_int_distribution<int> word(0, 11);
        const double spacing = kDays * 86400.0 / kSessions;
        for (int i = 0; i < kSessions; ++i) {
            const Project& p = projects[pick(random)];
            TimeEntry e;
            e.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            e.machineName = QStringLiteral("Desk");
            e.startedAt = kFirstDay + i * spacing;
            e.endedAt = e.startedAt + 0.9 * spacing;
            e.projectSerial = p.serial;
            e.projectName = p.name;
            e.clientName = p.clientName;
            e.isInternal = i % 50 == 0;
            if (e.isInternal) {
                e.projectSerial.clear();
                e.clientName.clear();
                e.projectName = QStringLiteral("Administration");
            }
            e.note = i % 3 == 0 ? QString()
                                : QStringLiteral("%1 %2").arg(QLatin1String(words[word(random)]),
                                                              QLatin1String(words[word(random)]));
            e.task = QStringLiteral("Design");
            e.createdAt = e.startedAt;
            e.updatedAt = *e.endedAt;
            sessions.append(std::move(e));
        }
        store.saveAll(sessions);
    }
};

Books& books() {
    static Books b;
    return b;
}

struct Screen {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SearchView> view;
    QImage image{QSize(965, 760) * 2, QImage::Format_ARGB32_Premultiplied};

    Screen() {
        model = std::make_unique<AppModel>(
            books().defaults, Desktop{.sleeper = std::make_shared<NoPause>()}, books().dataFolder);
        model->tracker()->reload();
        view = std::make_unique<SearchView>(*model);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->resize(965, 760);
        view->show();
        image.setDevicePixelRatio(2);
    }

    // The query's assignment to the painted results.
    void search(const QString& query) {
        bool done = false;
        const auto connection =
            QObject::connect(model.get(), &AppModel::isSearchingChanged, model.get(),
                             [&] { done = !model->isSearching(); });
        model->setSearchQuery(query);
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(connection);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        image.fill(Qt::transparent);
        view->render(&image);
    }
};

void searching(benchmark::State& state, const QString& query, SearchRange range) {
    Screen screen;
    screen.model->setSearchRange(range);
    // Two queries in turn, so every run replaces what the screen shows.
    screen.search(query);
    const QString other = query + QStringLiteral(" ");
    bool flip = false;
    for (auto _ : state) {
        screen.search(flip ? other : query);
        flip = !flip;
    }
    state.counters["results"] = double(screen.model->searchResults().size());
    state.counters["cards"] = double(screen.view->results()->cardCount());
}

// A word in many notes over all time: 5,000 results (the cap) in about 1,700 cards.
void BM_SearchScreenManyResults(benchmark::State& state) {
    searching(state, QStringLiteral("facade"), SearchRange::all);
}
BENCHMARK(BM_SearchScreenManyResults)->Unit(benchmark::kMillisecond);

// A client over the default three months: a handful of sessions.
void BM_SearchScreenOneClient(benchmark::State& state) {
    searching(state, QStringLiteral("client 17"), SearchRange::threeMonths);
}
BENCHMARK(BM_SearchScreenOneClient)->Unit(benchmark::kMillisecond);

// The screen's share alone: the model's results replaced (5,000 sessions, then 4,999), the
// totals worked out, the cards laid out and painted.
void BM_SearchScreenShowResultsAlone(benchmark::State& state) {
    Screen screen;
    screen.model->setSearchRange(SearchRange::all);
    screen.search(QStringLiteral("facade"));
    const QList<TimeEntry> all = screen.model->searchResults();
    const QList<TimeEntry> fewer = all.mid(1);
    bool flip = false;
    for (auto _ : state) {
        screen.model->setSearchResults(flip ? all : fewer);
        flip = !flip;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.image.fill(Qt::transparent);
        screen.view->render(&screen.image);
    }
    state.counters["cards"] = double(screen.view->results()->cardCount());
}
BENCHMARK(BM_SearchScreenShowResultsAlone)->Unit(benchmark::kMillisecond);

// One project's card opened and closed in turn: every session of ten years on one project.
void BM_SearchScreenOpenLargeCard(benchmark::State& state) {
    Screen screen;
    screen.model->setSearchRange(SearchRange::all);
    screen.search(QStringLiteral("P15017"));
    SearchResultsList* list = screen.view->results();
    for (auto _ : state) {
        QMouseEvent press(QEvent::MouseButtonPress, list->headerRect(0).center(),
                          list->mapToGlobal(list->headerRect(0).center()), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, list->headerRect(0).center(),
                            list->mapToGlobal(list->headerRect(0).center()), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
        QCoreApplication::sendEvent(list, &release);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.image.fill(Qt::transparent);
        screen.view->render(&screen.image);
    }
    state.counters["sessions"] = double(list->total(0).entries.size());
}
BENCHMARK(BM_SearchScreenOpenLargeCard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ScopedClock clock(kNow);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

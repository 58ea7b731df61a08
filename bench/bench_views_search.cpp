// The Search screen over ten years of one person's books: 100,000 sessions over 2,000
// projects. Each run is what the user waits for after the pause that follows the last
// keystroke: the model's search and totals, then the screen showing the results (summary,
// project cards) laid out and painted into an image. Goal: under 50 ms.
#include "BenchLargeBooks.h"
#include "app/model/AppModel.h"
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchView.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace vok;

namespace {

using bench::TenYears;

struct Screen {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<SearchView> view;
    QImage image{QSize(965, 760) * 2, QImage::Format_ARGB32_Premultiplied};

    Screen() {
        TenYears& books = TenYears::shared();
        model = std::make_unique<AppModel>(books.defaults,
                                           Desktop{.sleeper = std::make_shared<bench::NoPause>()},
                                           books.dataFolder);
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
    state.counters["cards"] = double(screen.view->results()->model()->rowCount());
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
    state.counters["cards"] = double(screen.view->results()->model()->rowCount());
}
BENCHMARK(BM_SearchScreenShowResultsAlone)->Unit(benchmark::kMillisecond);

// One project's card opened and closed in turn: every session of ten years on one project.
void BM_SearchScreenOpenLargeCard(benchmark::State& state) {
    Screen screen;
    screen.model->setSearchRange(SearchRange::all);
    screen.search(QStringLiteral("P15017"));
    SearchResultsList* list = screen.view->results();
    QWidget* surface = list->viewport();
    const QModelIndex card = list->model()->index(0, 0);
    for (auto _ : state) {
        const QPointF at = list->visualRect(card).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(surface, &press);
        QCoreApplication::sendEvent(surface, &release);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.image.fill(Qt::transparent);
        screen.view->render(&screen.image);
    }
    state.counters["sessions"] = double(list->model()->rowCount(card));
}
BENCHMARK(BM_SearchScreenOpenLargeCard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    ScopedClock clock(TenYears::now);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

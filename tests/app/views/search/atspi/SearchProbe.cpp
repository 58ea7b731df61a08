// Shows the Search screen with found sessions, the second card open, to whatever listens on
// the accessibility bus. Prints "ready" once the screen is up; quits after a minute at most.
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchView.h"
#include "views/atspi/AtspiProbe.h"

#include <QKeyEvent>

using namespace vok;
using namespace vok::testing;

int main(int argc, char** argv) {
    AtspiProbe probe(argc, argv, "vok-search-probe");
    AppModel& model = *probe.model;
    constexpr double kDay = 86400;
    const Instant now = probe.time->now();
    TimeEntry older = saveSession(model, probe.facade, now - 3 * kDay, 3600);
    older.task = QStringLiteral("Design");
    older.note = QStringLiteral("North elevation");
    model.store()->save(older);
    saveSession(model, probe.facade, now - 1 * kDay, 2 * 3600);
    saveSession(model, probe.library, now - 2 * kDay, 4 * 3600);
    model.setSearchQuery(QStringLiteral("e"));
    probe.time->advance(AppModel::searchPauseSeconds);
    if (!settle([&] { return !model.isSearching(); })) {
        std::fputs("the search did not finish\n", stderr);
        return 1;
    }

    SearchView view(model);
    view.resize(965, 760);
    view.show();
    SearchResultsList* list = view.results();
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
    }
    return probe.exec({}, 60);
}

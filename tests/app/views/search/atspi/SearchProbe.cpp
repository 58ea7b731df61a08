// Shows the Search screen with found sessions, the second card open, to whatever listens on
// the accessibility bus. Prints "ready" once the screen is up; quits after a minute at most.
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchView.h"
#include "model/ModelHarness.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace vok;
using namespace vok::testing;

int main(int argc, char** argv) {
    ::setenv("TZ", "Europe/Amsterdam", 1);
    ::setenv("VOK_NO_MOTION", "1", 1);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vok-search-probe"));
    QApplication::setStyle(QStringLiteral("Fusion"));

    constexpr double kDay = 86400;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    run(model->bootstrap());
    const Project facade{.serial = "P26014", .name = "Facade", .clientName = "Harbour Lofts"};
    const Project library{.serial = "P26021", .name = "Reading room", .clientName = "City Library"};
    addProjects(*model, {facade, library});
    TimeEntry older = saveSession(*model, facade, time->now() - 3 * kDay, 3600);
    older.task = QStringLiteral("Design");
    older.note = QStringLiteral("North elevation");
    model->store()->save(older);
    saveSession(*model, facade, time->now() - 1 * kDay, 2 * 3600);
    saveSession(*model, library, time->now() - 2 * kDay, 4 * 3600);
    model->setSearchQuery(QStringLiteral("e"));
    time->advance(AppModel::searchPauseSeconds);
    if (!settle([&] { return !model->isSearching(); })) {
        std::fputs("the search did not finish\n", stderr);
        return 1;
    }

    int code = 0;
    {
        SearchView view(*model);
        view.resize(965, 760);
        view.show();
        SearchResultsList* list = view.results();
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(list, &press);
        }
        std::puts("ready");
        std::fflush(stdout);
        QTimer::singleShot(60'000, &app, &QCoreApplication::quit);
        code = QApplication::exec();
    }
    model.reset();
    VirtualTime::drain();
    return code;
}

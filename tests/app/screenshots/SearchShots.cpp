/*
 * Takes pictures of the search and help screens. A scene with a query fills the books through
 * searchableWork, sets the query in the model, lets settleSearch carry it to its end and only then
 * builds the view. takeScreen borrows the screen from the scene's stack, frames it with headings
 * and toolbar, and gives it back before the frame is destroyed. Sessions are dated back from the
 * shot's clock, and the pause before a search passes by advancing that clock.
 */
#include "Shots.h"

#include "app/views/main/HelpView.h"
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchView.h"
#include "model/HelpBook.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace vok::shots {
namespace {

using testing::addProjects;
using testing::run;
using testing::saveSession;

constexpr double kHour = 3600;
constexpr double kDay = 86400;

Project searchProject(const char* serial, const char* name, const char* client) {
    return {.serial = QString::fromUtf8(serial),
            .name = QString::fromUtf8(name),
            .clientName = QString::fromUtf8(client),
            .updatedAt = testing::kWednesdayMorning,
            .createdAt = testing::kWednesdayMorning};
}

// A screen as the window shows it: the toolbar strip, the title and subtitle, the pane's size.
void takeScreen(Shot& shot, Screen& screen, const QString& title, QWidget* focus = nullptr) {
    screen.setTitle(title);
    QWidget pane;
    auto* column = new QVBoxLayout(&pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headings = new QWidget;
    auto* headingColumn = new QVBoxLayout(headings);
    headingColumn->setContentsMargins(20, 12, 20, 4);
    headingColumn->setSpacing(2);
    auto* heading = new QLabel(screen.title());
    QFont font = heading->font();
    font.setPixelSize(17);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    auto* subtitle = new QLabel(screen.subtitle());
    // The screen outlives the pane. With the label as context object the connection ends when the
    // label is deleted, so a later headingChanged cannot reach it.
    QObject::connect(&screen, &Screen::headingChanged, subtitle,
                     [&screen, subtitle] { subtitle->setText(screen.subtitle()); });
    headingColumn->addWidget(heading);
    headingColumn->addWidget(subtitle);
    // The toolbar becomes a child of the strip and goes with the pane, unlike the screen. A screen
    // without a toolbar gets no strip.
    if (QWidget* toolbar = screen.toolbar()) {
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(16, 8, 16, 4);
        row->addWidget(toolbar);
        column->addWidget(strip);
    }
    column->addWidget(headings);
    column->addWidget(&screen, 1);
    // A widget hidden explicitly, as in the results scene, stays hidden under a new parent, and
    // the pane would come out without its screen.
    screen.show();
    shot.take(pane, {}, QSize(965, 760), focus);
    // The pane deletes its children on leaving scope, and the screen is a local of the caller: it
    // has to be released first or it would be destroyed twice.
    screen.setParent(nullptr);
}

// A studio's last months: three clients, internal time and a running session.
void searchableWork(Shot& shot) {
    AppModel& model = shot.model();
    const Project facade = searchProject("P26014", "Facade renovation, phase two", "Harbour Lofts");
    const Project lobby = searchProject("P26017", "Lobby and stairwell", "Harbour Lofts");
    const Project library = searchProject("P26021", "Reading room lighting", "City Library");
    const Project kiosk = searchProject("P26030", "Station kiosk", "");
    addProjects(model, {facade, lobby, library, kiosk});
    const Instant now = shot.time().now();
    // saveSession stores the session first; note and task are then set on the returned entry,
    // which is saved again. For the first call below that means 93600 seconds back from now and a
    // length of 12600 seconds.
    const auto save = [&](const Project& p, double daysAgo, double hours, const char* note,
                          const char* task) {
        TimeEntry entry = saveSession(model, p, now - daysAgo * kDay - 2 * kHour, hours * kHour);
        entry.note = QString::fromUtf8(note);
        entry.task = QString::fromUtf8(task);
        model.store()->save(entry);
    };
    save(facade, 1, 3.5, "Details for the north elevation", "Design");
    save(facade, 2, 2.25, "", "Site visit");
    save(facade, 6, 4, "Facade drawings, revision C", "Design");
    save(facade, 13, 1.5, "Call with the contractor about the scaffolding", "");
    save(lobby, 3, 2, "Stair railing options", "Design");
    save(library, 4, 5, "Lighting plan for the reading room", "Design");
    save(library, 20, 2.5, "", "");
    save(kiosk, 9, 1.75, "Facade colours for the kiosk", "Design");
    // Saved under the facade project, then stripped of its serial and client, which leaves an
    // internal session with the searched word in its name.
    TimeEntry meeting = saveSession(model, facade, now - 5 * kDay, 1 * kHour);
    meeting.isInternal = true;
    meeting.projectSerial.clear();
    meeting.clientName.clear();
    meeting.projectName = QStringLiteral("Studio meeting about the facade award");
    model.store()->save(meeting);
    model.tracker()->reload();
}

// Call this after setting the query. The clock has to pass the pause first; the wait then covers
// the search itself, and the drain what is still queued after it.
void settleSearch(Shot& shot) {
    shot.time().advance(AppModel::searchPauseSeconds);
    testing::settle([&] { return !shot.model().isSearching(); });
    testing::VirtualTime::drain();
}

const Registration searchEmpty("search-empty", [](Shot& shot) {
    searchableWork(shot);
    SearchView screen(shot.model());
    takeScreen(shot, screen, QStringLiteral("Search"));
});

const Registration searchResults("search-results", [](Shot& shot) {
    searchableWork(shot);
    shot.model().setSearchQuery(QStringLiteral("facade"));
    settleSearch(shot);
    SearchView screen(shot.model());
    // The click below needs real geometry: visualRect depends on the list being sized and laid
    // out, so the screen is shown here without appearing on the display.
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(965, 700);
    screen.show();
    testing::VirtualTime::drain();
    // The largest card open, as after a click on its header.
    SearchResultsList* list = screen.results();
    QWidget* surface = list->viewport();
    // visualRect answers in viewport coordinates, which is why the events go to the viewport and
    // not to the list.
    const QPointF at = list->visualRect(list->model()->index(0, 0)).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &press);
    QCoreApplication::sendEvent(surface, &release);
    screen.hide();
    takeScreen(shot, screen, QStringLiteral("Search"));
});

// The largest card opened from the keyboard, the second of its sessions current.
const Registration searchKeyboard("search-keyboard", [](Shot& shot) {
    searchableWork(shot);
    shot.model().setSearchQuery(QStringLiteral("facade"));
    settleSearch(shot);
    SearchView screen(shot.model());
    SearchResultsList* list = screen.results();
    // Right opens the card, the first Down goes from its header to the first session and the next
    // one to the second.
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &press);
    }
    takeScreen(shot, screen, QStringLiteral("Search"), list);
});

const Registration searchNothing("search-nothing", [](Shot& shot) {
    searchableWork(shot);
    // No project, client, note or task in searchableWork contains this word.
    shot.model().setSearchQuery(QStringLiteral("greenhouse"));
    settleSearch(shot);
    SearchView screen(shot.model());
    takeScreen(shot, screen, QStringLiteral("Search"));
});

// A search that could not read the books says so in place of its results.
const Registration searchFailed("search-failed", [](Shot& shot) {
    searchableWork(shot);
    // Broken after the sessions are saved, which needs the table, and before the query is set, so
    // that the search runs into it.
    testing::breakTable(*shot.model().store(), QStringLiteral("entries"));
    shot.model().setSearchQuery(QStringLiteral("facade"));
    settleSearch(shot);
    SearchView screen(shot.model());
    takeScreen(shot, screen, QStringLiteral("Search"));
});

const Registration helpScreen("help", [](Shot& shot) {
    HelpView screen(shot.model());
    takeScreen(shot, screen, QStringLiteral("Help"));
});

const Registration helpSearch("help-search", [](Shot& shot) {
    HelpView screen(shot.model());
    auto* field = screen.findChild<QLineEdit*>(QStringLiteral("searchField"));
    field->setText(QStringLiteral("offline"));
    // setText emits textChanged but not textEdited, which Qt keeps for edits by the user, so the
    // signal is sent by hand.
    Q_EMIT field->textEdited(field->text());
    takeScreen(shot, screen, QStringLiteral("Help"));
});

const Registration helpTopic("help-topic", [](Shot& shot) {
    // The topic is chosen in the model before the view is built. The group must hold at least one
    // topic for front to be valid.
    shot.model().openHelp(HelpBook::topics(HelpTopic::Group::studio).front().id);
    HelpView screen(shot.model());
    takeScreen(shot, screen, QStringLiteral("Help"));
});

} // namespace
} // namespace vok::shots

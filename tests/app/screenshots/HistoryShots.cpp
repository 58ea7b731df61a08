/*
 * Takes the history screen as a day and as a week, empty, scrolled, handed in to a studio folder,
 * and with its Export menu. weekOfWork fills the store, the model is told which day or scope to
 * load, and a HistoryView is built and put in a Pane that gives it a heading and toolbar.
 * takeHistory then refreshes the view, rebuilds its list and takes the picture. Data and scope are
 * in place before the view is built; folding, scrolling and pointing come after a rebuild, since
 * they need its rows.
 */
#include "Shots.h"

#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/HistoryView.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vok::shots {
namespace {

using testing::addProjects;
using testing::localTime;
using testing::run;
using testing::saveSession;

const Project historyFacade{.serial = QStringLiteral("P26014"),
                            .name = QStringLiteral("Facade renovation, phase two"),
                            .clientName = QStringLiteral("Harbour Lofts")};
const Project historyLibrary{.serial = QStringLiteral("P26021"),
                             .name = QStringLiteral("Reading room lighting"),
                             .clientName = QStringLiteral("City Library")};
const Project kiosk{.serial = QStringLiteral("P26030"),
                    .name = QStringLiteral("Station kiosk"),
                    .clientName = QStringLiteral("Rail Estates")};
// The one project here without a client, with a serial of another form.
const Project sketch{.serial = QStringLiteral("LOCAL:7F3A"), .name = QStringLiteral("Garden room")};

// Fixed to March 2026, where day 4 is a Wednesday and day 2 the Monday before it.
Instant historyAt(int day, int hour, int minute = 0) {
    return localTime(2026, 3, day, hour, minute);
}

void internalWork(AppModel& model, const QString& description, Instant start, double seconds) {
    // Saved first as a session without a project, then turned into internal work: the serial is
    // emptied and the description takes the place of the project name. The second save stores
    // that.
    TimeEntry entry = saveSession(model, {}, start, seconds);
    entry.isInternal = true;
    entry.projectSerial.clear();
    entry.projectName = description;
    model.store()->save(entry);
}

// A few days of work in the week of 4 March 2026.
void weekOfWork(AppModel& model) {
    addProjects(model, {historyFacade, historyLibrary, kiosk, sketch});
    // Wednesday's sessions follow each other with five minutes between them and no overlap: 6:50
    // to 7:25, 7:30 to 8:35, 8:40 to 9:35, 9:40 to 10:30 and 10:35 to 10:55. They are saved in
    // another order, so the list has to do the sorting.
    TimeEntry first = saveSession(model, historyFacade, historyAt(4, 7, 30), 65 * 60);
    first.note = QStringLiteral("Window details for the north side");
    first.task = QStringLiteral("Design");
    // The one session with an upload time; the others count as not handed in yet.
    first.uploadedAt = historyAt(4, 9);
    model.store()->save(first);
    TimeEntry second = saveSession(model, historyFacade, historyAt(4, 9, 40), 50 * 60);
    // Of the 50 minutes, 42 are left as work.
    second.pausedSeconds = 8 * 60;
    model.store()->save(second);
    saveSession(model, historyLibrary, historyAt(4, 8, 40), 55 * 60);
    internalWork(model, QStringLiteral("Team meeting"), historyAt(4, 10, 35), 20 * 60);
    saveSession(model, sketch, historyAt(4, 6, 50), 35 * 60);
    saveSession(model, kiosk, historyAt(3, 9), 3 * 3600);
    saveSession(model, historyFacade, historyAt(3, 13), 2 * 3600 + 15 * 60);
    saveSession(model, historyLibrary, historyAt(2, 10), 90 * 60);
    internalWork(model, QStringLiteral("Invoices"), historyAt(2, 14), 45 * 60);
    // The entries went into the store directly, so the tracker has to read them again.
    model.tracker()->reload();
}

// The screen in its pane as the main window shows it: title and subtitle, the toolbar strip,
// then the screen.
class Pane : public QWidget {
public:
    explicit Pane(Screen* screen) {
        // The pane paints its own background, so the picture has no bare areas around the screen.
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 12, 0, 0);
        column->setSpacing(6);
        auto* head = new QHBoxLayout;
        head->setContentsMargins(16, 0, 16, 0);
        auto* titles = new QVBoxLayout;
        titles->setSpacing(0);
        m_title = new QLabel;
        m_title->setFont(uiFont(17, QFont::Bold));
        m_subtitle = new QLabel;
        m_subtitle->setFont(uiFont(12));
        // A copy of the label's palette with one colour changed, so the rest stays as the style
        // has it.
        QPalette faint = m_subtitle->palette();
        faint.setColor(QPalette::WindowText, Palette::secondary());
        m_subtitle->setPalette(faint);
        titles->addWidget(m_title);
        titles->addWidget(m_subtitle);
        head->addLayout(titles);
        column->addLayout(head);
        // A screen without a toolbar gets no strip, and so no empty gap under the heading.
        if (QWidget* bar = screen->toolbar()) {
            auto* strip = new QHBoxLayout;
            strip->setContentsMargins(16, 4, 16, 0);
            strip->addWidget(bar);
            column->addLayout(strip);
        }
        // The stretch gives the screen all height the heading and toolbar leave. Adding it also
        // makes the pane its parent, so the pane deletes the view the shots create with new.
        column->addWidget(screen, 1);
        const auto heading = [this, screen] {
            m_title->setText(screen->title());
            m_subtitle->setText(screen->subtitle());
        };
        // Tied to the pane, so the connection ends with it. The call below fills the labels the
        // first time, as the signal comes with a later change.
        connect(screen, &Screen::headingChanged, this, heading);
        heading();
    }

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

// Shows the screen at the pane's size with every refresh done, then takes it.
void takeHistory(Shot& shot, HistoryView* view, Pane& pane) {
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    // Sized before it is shown, so the first layout is at the final width.
    pane.resize(965, 760);
    pane.show();
    testing::VirtualTime::drain();
    // Refreshed and rebuilt by hand instead of waiting for it to happen; the drain after it takes
    // in whatever these two set off.
    view->refresh();
    view->dayList()->rebuild();
    testing::VirtualTime::drain();
    shot.take(pane, {}, QSize(965, 760));
}

const Registration day("history-day", [](Shot& shot) {
    AppModel& model = shot.model();
    weekOfWork(model);
    // The day's entries are loaded before the view is built on them.
    run(model.refreshHistory());
    auto* view = new HistoryView(model);
    Pane pane(view);
    pane.resize(965, 760);
    // The cards come from this rebuild; without it the loop below could find none to unfold.
    view->dayList()->rebuild();
    HistoryDayList* list = view->dayList();
    const auto& cards = list->listModel()->contents().cards;
    // Unfolds the facade's card and leaves the others folded, so both looks are in one picture.
    // The choice has to last through the rebuild in takeHistory.
    for (int i = 0; i < cards.size(); ++i)
        if (cards[i].group.project.serial == historyFacade.serial)
            list->toggleCard(list->listModel()->indexOfCard(i));
    takeHistory(shot, view, pane);
});

const Registration weekList("history-week-list", [](Shot& shot) {
    AppModel& model = shot.model();
    weekOfWork(model);
    // Waits until the week is loaded, so the view does not start on a single day.
    run(model.showScope(HistoryScope::week));
    auto* view = new HistoryView(model);
    Pane pane(view);
    takeHistory(shot, view, pane);
});

// Every card unfolded and the list scrolled: the day's header pinned at the top, the pointer
// resting on a session, whose card shows its actions button too.
const Registration weekScrolled("history-week-scrolled", [](Shot& shot) {
    AppModel& model = shot.model();
    weekOfWork(model);
    run(model.showScope(HistoryScope::week));
    auto* view = new HistoryView(model);
    Pane pane(view);
    // The steps of takeHistory are written out here, because unfolding, scrolling and pointing
    // have to come after the rebuild.
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    pane.resize(965, 760);
    pane.show();
    testing::VirtualTime::drain();
    view->refresh();
    HistoryDayList* list = view->dayList();
    list->rebuild();
    for (int i = 0; i < list->listModel()->contents().cards.size(); ++i)
        list->toggleCard(list->listModel()->indexOfCard(i));
    // Scrolled after the unfolding, as the range of the bar grows with the rows.
    list->verticalScrollBar()->setValue(150);
    // Row 0 under card 1: the first session of the second card. Its rectangle is asked for after
    // the scroll, since it moves along with the list.
    const QModelIndex session = list->listModel()->index(0, 0, list->listModel()->indexOfCard(1));
    list->pointAt(list->itemRect(session).center());
    testing::VirtualTime::drain();
    shot.take(pane, {}, QSize(965, 760));
    // Half way through folding the pinned day shut: its rows are cut off under the header.
    list->pointAt({-1, -1});
    // Shown again in case taking the picture has hidden it; the fold has to run in a visible list.
    pane.show();
    // Allowed for the toggle alone, so the fold starts as an animation and nothing later does.
    Motion::setAllowed(true);
    list->toggleDay(list->listModel()->indexOfDay(0));
    Motion::setAllowed(false);
    // With no fold running, the list is taken as the toggle left it. A running one is paused
    // first, so that the drain below cannot move it on: of 200 ms it stands at 40.
    if (QVariantAnimation* fold = runningAnimation(list, "dayFold")) {
        fold->pause();
        // A fifth of the time is about half the way on an ease-out.
        fold->setCurrentTime(fold->duration() / 5);
    }
    // Puts the rows where the fold's new time has them, before the picture is taken.
    list->doItemsLayout();
    testing::VirtualTime::drain();
    shot.take(pane, QStringLiteral("fold-midway"), QSize(965, 760));
});

// Nothing is saved in this shot, so the model has no work on any day.
const Registration emptyNew("history-empty-new", [](Shot& shot) {
    auto* view = new HistoryView(shot.model());
    Pane pane(view);
    takeHistory(shot, view, pane);
});

const Registration emptyDay("history-empty-day", [](Shot& shot) {
    AppModel& model = shot.model();
    weekOfWork(model);
    // Sunday the 1st lies just before the first session on Monday the 2nd: an empty day in books
    // that do hold work. The day is set before the refresh that loads it.
    model.setHistoryDay(historyAt(1, 0));
    run(model.refreshHistory());
    auto* view = new HistoryView(model);
    Pane pane(view);
    takeHistory(shot, view, pane);
});

// A week of work in books that hand in to a studio folder, by hand, shown as a week.
AppModel& studioWeek(Shot& shot) {
    AppModel& model = shot.model();
    const Administration studio{.id = QStringLiteral("studio"),
                                .name = QStringLiteral("Studio Vos")};
    model.addAdministration(studio);
    // The switch is finished before the settings and the week are written, so both end up in the
    // studio's books.
    run(model.switchTo(studio));
    const QString folder = shot.computer().root.filePath(QStringLiteral("share"));
    QDir().mkpath(folder);
    model.settings()->setSharedFolderPath(folder);
    model.settings()->setSharedSyncEnabled(true);
    // Off before the week is saved, so that saving it does not hand it in.
    model.settings()->setAutoUploadEnabled(false);
    model.setStatus(std::nullopt);
    weekOfWork(model);
    run(model.showScope(HistoryScope::week));
    return model;
}

const Registration historyHandIn("history-handin", [](Shot& shot) {
    AppModel& model = studioWeek(shot);
    // An upload still under way would give the view a passing state, so that is over before it is
    // built.
    testing::settle([&] { return !model.isUploading(); });
    auto* view = new HistoryView(model);
    Pane pane(view);
    takeHistory(shot, view, pane);
});

// The week's sheet in the studio folder also lists hours other books handed in.
const Registration handInOtherBooks("history-handin-other-books", [](Shot& shot) {
    AppModel& model = studioWeek(shot);
    auto* view = new HistoryView(model);
    Pane pane(view);
    pane.setAttribute(Qt::WA_DontShowOnScreen);
    pane.resize(965, 760);
    // Shown before the wait, so that the view is open while the model takes its look at the sheet.
    pane.show();
    testing::settle([&] { return !model.isUploading() && model.sheetLooked(); });
    testing::VirtualTime::drain();
    // As the look at a sheet that lists them finds it.
    model.setUploadedContent(TimesheetContent(model.timesheet()).without({}, 6.5));
    // Five minutes after the week's last session, which ends at 10:55.
    model.setUploadedAt(historyAt(4, 11));
    takeHistory(shot, view, pane);
});

// The Export menu once the week's timesheet is in the studio folder.
const Registration exportMenu("history-export-menu", [](Shot& shot) {
    AppModel& model = shot.model();
    weekOfWork(model);
    // Set before the view is made and refreshed, so the menu is built for a week that has been
    // handed in.
    model.setUploadedAt(historyAt(4, 9));
    // No pane here, as the menu alone is taken. The view has to stay alive until then, because the
    // menu comes from it.
    HistoryView view(model);
    view.refresh();
    QMenu* menu = view.exportMenu();
    // The menu is never popped up, so it has to be given its size by hand.
    menu->adjustSize();
    shot.take(*menu);
});

} // namespace
} // namespace vok::shots

/*
 * Drives the real History screen over a real model on a simulated computer and clock, and checks
 * what the user sees and what the model ends up holding. The fixture prepares a model with three
 * projects; a test saves sessions, calls open(), acts through clicks, keys or menu items, and
 * settles before it looks. Settling matters because history is read in the background and the
 * widgets follow later. A refresh may rebuild the rows, so indexes are fetched again through
 * cards() and days() instead of being kept. Time moves only when a test advances the clock, which
 * keeps "today" on 4 March.
 */
#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "app/views/history/DayHeader.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/history/HistoryView.h"
#include "app/views/history/Segments.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <gmock/gmock.h>

#include <functional>

namespace vok::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;
using Card = HistoryDayListModel::Card;
using Day = HistoryDayListModel::Day;

// A wall-clock moment of 2026 in the tests' zone; the clock stands at 4 March, 11:00.
Instant atTime(int month, int day, int hour, int minute = 0) {
    return localTime(2026, month, day, hour, minute);
}

// The texts of a menu's items in order: "-" for a divider, "[title]" for a section header,
// and " (off)" after a disabled item.
QStringList itemsOf(const QMenu& menu) {
    QStringList items;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator())
            items.append(action->text().isEmpty()
                             ? QStringLiteral("-")
                             : QLatin1Char('[') + action->text() + QLatin1Char(']'));
        else
            items.append(action->text() +
                         (action->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    return items;
}

// Matches the exact text, returns the first hit, and gives nullptr when there is none, so a caller
// has to check before triggering.
QAction* itemNamed(const QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// The harness is given a function that dereferences view, which stays null until open(). Anything
// that looks up a part of the screen, such as part() or inToolbar(), therefore has to come after
// open().
class HistoryViewTest : public ::testing::Test, public ScreenHarness<HistoryView> {
public:
    HistoryViewTest()
        : ScreenHarness([this]() -> HistoryView& { return *view; }) {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary, kKiosk});
    }
    // The view holds a reference to the model and must go first; the model in turn goes before the
    // computer that made it.
    ~HistoryViewTest() override {
        view.reset();
        model.reset();
    }

    // A new computer with new books, for a case of a table.
    void restart() {
        // The old view and model go before their computer is replaced. The clock is the same
        // object as before and is not set back, so time advanced in one case carries over into the
        // next. The view is null afterwards, so each case calls open() again.
        view.reset();
        model.reset();
        computer = std::make_unique<Computer>(time);
        model = computer->makeModel();
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary, kKiosk});
    }

    // The screen on its own, shown so its refresh job runs, and up to date.
    void open() {
        view = std::make_unique<HistoryView>(*model);
        view->resize(965, 760);
        view->show();
        settleView();
    }
    // Call this after anything that changes the model or the screen. A failed ASSERT here leaves
    // just this function, not the test that called it, so the test's own checks still run after a
    // timeout.
    void settleView() const {
        // History is read on a worker, and the shown period's sheet is looked at on the studio
        // folder's queue: a loaded machine may take longer than a drain for either.
        ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
        // Where nothing can be uploaded there is no sheet to wait for, so the wait ends at once
        // instead of running into its timeout.
        ASSERT_TRUE(settle([this] { return !model->canUpload() || model->sheetLooked(); }));
        VirtualTime::drain();
        if (view) {
            // Both are called directly so that the checks see the current model even if no refresh
            // was pending. The guard above lets this run before open().
            view->refresh();
            view->dayList()->rebuild();
        }
    }
    void refreshModel() const {
        run(model->refreshHistory());
        settleView();
    }
    void showScope(HistoryScope scope) const {
        run(model->showScope(scope));
        settleView();
    }

    // isVisibleTo() asks whether the widget would show if the toolbar did, so the answer does not
    // depend on the toolbar itself being on screen.
    bool inToolbar(const char* name) const {
        QWidget* widget = part(name);
        return widget && widget->isVisibleTo(view->toolbar());
    }
    // Collects the labels at any depth, hidden ones included, and leaves out the empty ones.
    QStringList contentTexts() const {
        QStringList texts;
        for (const QLabel* label : view->content()->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts.append(label->text());
        return texts;
    }
    HistoryDayList* list() const { return view->dayList(); }
    HistoryDayListModel* rows() const { return list()->listModel(); }
    // The cards as shown, top to bottom: a folded day's are not.
    QList<QModelIndex> cards() const {
        QList<QModelIndex> result;
        const auto collect = [&](const QModelIndex& parent) {
            for (int row = 0; row < rows()->rowCount(parent); ++row)
                result.append(rows()->index(row, 0, parent));
        };
        // In the day scope there are no day sections and the cards are top-level rows. In a week
        // or month they are children of their day, and the loop below skips the days that are
        // folded.
        if (rows()->contents().days.isEmpty())
            collect({});
        for (int day = 0; day < rows()->contents().days.size(); ++day)
            if (list()->isExpanded(rows()->indexOfDay(day)))
                collect(rows()->indexOfDay(day));
        return result;
    }
    // value() gives an invalid index when there is no such card, where operator[] would read past
    // the end of the list.
    const Card& card(int i) const { return rows()->cardAt(cards().value(i)); }
    QList<QModelIndex> days() const {
        QList<QModelIndex> result;
        for (int day = 0; day < rows()->contents().days.size(); ++day)
            result.append(rows()->indexOfDay(day));
        return result;
    }
    const Day& day(int i) const { return rows()->dayAt(days().value(i)); }
    QStringList headlines() const {
        QStringList result;
        for (const QModelIndex& index : cards())
            result.append(rows()->cardAt(index).group.headline());
        return result;
    }
    // The names of a card's session rows, as shown.
    std::vector<std::string> sessionNames(const QModelIndex& card) const {
        // Empty for a folded card. The names are std::string so that matchers such as StartsWith
        // can work on them and print them.
        std::vector<std::string> result;
        if (list()->isExpanded(card))
            for (int row = 0; row < rows()->rowCount(card); ++row)
                result.push_back(rows()->index(row, 0, card).data().toString().toStdString());
        return result;
    }
    // The point is in viewport coordinates, as the list's rectangles are. The click settles the
    // view, so an index taken before it should be fetched again.
    void click(const QPoint& point) const {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, point);
        settleView();
    }
    // The menu is made without a parent, so the unique_ptr owns it. It is never popped up; its
    // actions are read as they are.
    QStringList menu(const QModelIndex& index, bool withSymbols) const {
        std::unique_ptr<QMenu> made(list()->makeMenu(index, withSymbols, nullptr));
        return itemsOf(*made);
    }
    // Runs the item without settling: the caller waits for whatever it sets off. The ASSERT leaves
    // just this function when the item is missing.
    void trigger(const QModelIndex& index, const QString& item) const {
        std::unique_ptr<QMenu> made(list()->makeMenu(index, true, nullptr));
        QAction* action = itemNamed(*made, item);
        ASSERT_NE(action, nullptr) << item.toStdString();
        action->trigger();
    }

    // Books of a studio whose folder is set, sharing on, automatic hand-in as asked.
    void joinStudio(bool automatic) {
        // Has to run before a test saves its sessions, so that they land in the studio's books.
        // The switch comes before the settings are written, the folder is created before its path
        // is set, and the projects are added once more because those from the constructor went
        // into the books that were open then.
        const Administration studio{.id = QStringLiteral("studio"),
                                    .name = QStringLiteral("Studio Vos")};
        model->addAdministration(studio);
        run(model->switchTo(studio));
        const QString folder = computer->root.filePath(QStringLiteral("share"));
        QDir().mkpath(folder);
        model->settings()->setSharedFolderPath(folder);
        model->settings()->setSharedSyncEnabled(true);
        model->settings()->setAutoUploadEnabled(automatic);
        addProjects(*model, {kFacade, kLibrary, kKiosk});
    }

    EarlierJobsEnded earlier;
    // The order of these members matters: the computer is built on the clock and the model is made
    // by the computer, so each must be declared after the one it needs.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    std::unique_ptr<Computer> computer = std::make_unique<Computer>(time);
    std::unique_ptr<AppModel> model = computer->makeModel();
    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryViewTest, EmptyNoteTellsNeverTrackedFromNothingShownHere) {
    const struct {
        const char* what;
        bool trackedBefore;
        HistoryScope scope;
        HistoryLayout layout;
        const char* title;
    } cases[] = {
        {"nothing ever, day", false, HistoryScope::day, HistoryLayout::list, "Nothing tracked yet"},
        {"nothing ever, month", false, HistoryScope::month, HistoryLayout::calendar,
         "Nothing tracked yet"},
        {"an older month only, day", true, HistoryScope::day, HistoryLayout::list,
         "Nothing tracked here"},
        {"an older month only, week", true, HistoryScope::week, HistoryLayout::list,
         "Nothing tracked here"},
        {"an older month only, month calendar", true, HistoryScope::month, HistoryLayout::calendar,
         "Nothing tracked here"},
    };
    // One screen serves all the cases, so they build on each other: the rows without history must
    // stay ahead of those with it.
    open();
    for (const auto& c : cases) {
        // Saves the February session once, at the first case that needs it; the later cases find
        // it there. It lies outside the day, week and month around 4 March, so the page stays
        // empty while the note changes.
        if (c.trackedBefore && model->historyDays().isEmpty())
            saveSession(*model, kFacade, atTime(2, 10, 9), 3600);
        model->setHistoryLayout(c.layout);
        showScope(c.scope);
        EXPECT_EQ(view->content()->objectName(), QStringLiteral("emptyPage")) << c.what;
        EXPECT_TRUE(contentTexts().contains(QLatin1String(c.title)))
            << c.what << ": " << contentTexts().join(QLatin1Char('|')).toStdString();
    }
}

// The facade has the earliest session, but its 3600 and 1800 seconds make 1h 30m against 2h for
// the library, so the library comes first. Together they make the 3h 30m of the subtitle.
TEST_F(HistoryViewTest, DayShowsOneCardPerProjectLargestFirst) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kLibrary, atTime(3, 4, 8), 2 * 3600);
    saveSession(*model, kFacade, atTime(3, 4, 10), 1800);
    saveSession(*model, kKiosk, atTime(3, 3, 9), 3600); // yesterday: not shown
    open();

    EXPECT_EQ(view->content(), view->dayList());
    EXPECT_EQ(view->title(), QStringLiteral("Today"));
    EXPECT_EQ(view->subtitle(), QStringLiteral("March 4, 2026 · 3h 30m"));
    ASSERT_THAT(headlines(), ElementsAre("City Library", "Harbour Lofts"));
    EXPECT_EQ(card(0).detail, QStringLiteral("Reading room · 1 session"));
    EXPECT_EQ(card(0).total, QStringLiteral("2h"));
    EXPECT_EQ(card(1).detail, QStringLiteral("Facade · 2 sessions"));
    EXPECT_EQ(card(1).total, QStringLiteral("1h 30m"));
    // The day scope has no day sections; its cards are top-level rows.
    EXPECT_TRUE(days().isEmpty());

    // The day scope's toolbar: no layout picker and no hand-in; Next stops at today.
    EXPECT_FALSE(inToolbar("layoutPicker"));
    EXPECT_FALSE(inToolbar("handInButton"));
    EXPECT_TRUE(inToolbar("exportButton"));
    // Today is the last day that can be shown, so both Next and the button that returns to the
    // present are off.
    EXPECT_FALSE(part<QAbstractButton>("nextButton")->isEnabled());
    EXPECT_TRUE(part<QAbstractButton>("previousButton")->isEnabled());
    EXPECT_EQ(part<QAbstractButton>("presentButton")->text(), QStringLiteral("Today"));
    EXPECT_FALSE(part<QAbstractButton>("presentButton")->isEnabled());
}

TEST_F(HistoryViewTest, ClickingACardUnfoldsItsSessionsOldestFirst) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kFacade, atTime(3, 4, 10), 1800);
    open();
    ASSERT_EQ(cards().size(), 1);
    EXPECT_TRUE(sessionNames(cards()[0]).empty());

    click(list()->expandButtonRect(cards()[0]).center());
    ASSERT_TRUE(list()->isExpanded(cards()[0]));
    // Only the start of each name is compared; what follows the times is left open here.
    EXPECT_THAT(sessionNames(cards()[0]), ElementsAre(StartsWith("7:00\u202FAM – 8:00\u202FAM"),
                                                      StartsWith("10:00\u202FAM – 10:30\u202FAM")));

    // A refresh keeps it open; a second click folds it.
    refreshModel();
    // The refresh may have rebuilt the rows, so the card is looked up again. value(0) keeps a
    // missing card a failed check instead of a read past the end.
    EXPECT_TRUE(list()->isExpanded(cards().value(0)));
    click(list()->expandButtonRect(cards()[0]).center());
    EXPECT_FALSE(list()->isExpanded(cards().value(0)));
    EXPECT_TRUE(sessionNames(cards()[0]).empty());
}

TEST_F(HistoryViewTest, WeekListFoldsDaysAndKeepsThemFoldedInTheMonth) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kLibrary, atTime(3, 4, 8), 3600);
    saveSession(*model, kKiosk, atTime(3, 2, 9), 1800);
    open();
    showScope(HistoryScope::week);
    ASSERT_EQ(view->content(), view->dayList());
    // Wednesday comes before Monday: days are listed newest first, unlike the sessions within a
    // card.
    ASSERT_EQ(days().size(), 2); // days without sessions have no section
    EXPECT_EQ(day(0).look.date, QStringLiteral("Wednesday, March 4"));
    EXPECT_EQ(day(0).look.total, QStringLiteral("2h"));
    EXPECT_EQ(day(1).look.date, QStringLiteral("Monday, March 2"));
    EXPECT_EQ(cards().size(), 3);
    // The description names what a click would do, so it flips together with the fold.
    EXPECT_EQ(days()[0].data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Hide this day"));

    click(list()->foldButtonRect(days()[0]).center());
    EXPECT_TRUE(day(0).look.isFolded);
    EXPECT_FALSE(list()->isExpanded(days()[0]));
    EXPECT_EQ(DayHeader::chevronSymbol(day(0).look.isFolded), QStringLiteral("chevron.right"));
    EXPECT_EQ(days()[0].data(Qt::AccessibleDescriptionRole).toString(),
              QStringLiteral("Show this day"));
    // A folded day sums up its hidden cards, and cards() then returns Monday's alone.
    EXPECT_EQ(day(0).look.summary, QStringLiteral("2 projects"));
    EXPECT_THAT(headlines(), ElementsAre("Kiosk"));

    // The fold belongs to the day and not to the scope, so Wednesday is still folded when the
    // month lists it.
    showScope(HistoryScope::month);
    ASSERT_FALSE(days().isEmpty());
    EXPECT_TRUE(day(0).look.isFolded);
    EXPECT_THAT(headlines(), ElementsAre("Kiosk"));

    // The keyboard unfolds it again.
    list()->setFocus();
    // The space key acts on the current row, so the header needs both the focus and the current
    // index first.
    list()->setCurrentIndex(days()[0]);
    QTest::keyClick(list(), Qt::Key_Space);
    settleView();
    EXPECT_FALSE(day(0).look.isFolded);
    EXPECT_EQ(cards().size(), 3);
}

TEST_F(HistoryViewTest, OpenThisDayMakesItTheHistoryDayWithoutChangingTheList) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kKiosk, atTime(3, 2, 9), 1800);
    open();
    showScope(HistoryScope::week);
    // Index 1 is Monday, the older of the two days. The click moves the history day but leaves the
    // scope, which shows only after switching to the day scope below.
    click(list()->openDayRect(days().value(1)).center());
    EXPECT_EQ(model->historyDay(), atTime(3, 2, 0));
    EXPECT_EQ(model->historyScope(), HistoryScope::week);
    EXPECT_EQ(days().size(), 2);
    showScope(HistoryScope::day);
    EXPECT_EQ(view->title(), QStringLiteral("Monday"));
    EXPECT_THAT(headlines(), ElementsAre("Kiosk"));
}

// Visibility and enabling are separate: without a studio folder, or in the day scope, there is no
// button at all, while an empty week shows one that cannot be pressed. Automatic hand-in changes
// the week's title to "Send now" and leaves the month's as it was.
TEST_F(HistoryViewTest, HandInButtonShowsOnlyForAPeriodThatCanBeHandedIn) {
    const struct {
        const char* what;
        bool studio;
        bool automatic;
        bool tracked;
        HistoryScope scope;
        bool shown;
        bool enabled;
        const char* title;
    } cases[] = {
        {"no studio folder", false, false, true, HistoryScope::week, false, false, ""},
        {"studio, day scope", true, false, true, HistoryScope::day, false, false, ""},
        {"studio, week, nothing tracked", true, false, false, HistoryScope::week, true, false,
         "Upload week"},
        {"studio, week by hand", true, false, true, HistoryScope::week, true, true, "Upload week"},
        {"studio, week automatic", true, true, true, HistoryScope::week, true, true, "Send now"},
        {"studio, month (never automatic)", true, true, true, HistoryScope::month, true, true,
         "Upload month"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets new books, since a session or a studio left over from the row before
        // would change what the button shows.
        restart();
        if (c.studio)
            joinStudio(c.automatic);
        if (c.tracked)
            saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
        open();
        showScope(c.scope);
        // Under automatic hand-in an upload may already be under way, and the button is off while
        // it lasts. The view is settled again afterwards to pick up its result.
        ASSERT_TRUE(settle([&] { return !model->isUploading(); }));
        settleView();
        EXPECT_EQ(inToolbar("handInButton"), c.shown);
        // A button that is not in the toolbar has no state worth comparing, so those rows stop
        // here.
        if (!c.shown)
            continue;
        auto* button = part<QAbstractButton>("handInButton");
        EXPECT_EQ(button->isEnabled(), c.enabled);
        EXPECT_EQ(button->text(), QLatin1String(c.title));
        EXPECT_TRUE(inToolbar("layoutPicker"));
        EXPECT_TRUE(view->subtitle().contains(QStringLiteral(" · ")))
            << view->subtitle().toStdString();
    }
}

// The hand-in caption never says nothing was tracked above a listed session: a week or month
// whose only sessions are still open lists them, with nothing finished to hand in yet.
TEST_F(HistoryViewTest, TheHandInCaptionNeverDeniesAListedSession) {
    const struct {
        const char* what;
        bool finished;
        int open; // 0 none, 1 running, 2 paused
    } cases[] = {
        {"nothing", false, 0},      {"running only", false, 1},        {"paused only", false, 2},
        {"finished only", true, 0}, {"finished and running", true, 1},
    };
    for (const auto& c : cases) {
        for (const HistoryScope scope : {HistoryScope::week, HistoryScope::month}) {
            SCOPED_TRACE(c.what);
            // The clock runs on from case to case. Six of the ten runs advance it by 600 seconds,
            // one hour in all, which takes it from 11:00 to 12:00 and keeps it on the same day.
            restart();
            joinStudio(false);
            if (c.finished)
                saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
            if (c.open > 0) {
                run(model->start(kLibrary));
                time->advance(600);
                // The pause goes straight to the tracker at the simulated time; the reload after
                // it makes the model take up the new state and the elapsed minutes.
                if (c.open == 2)
                    model->tracker()->pause(time->now());
                model->tracker()->reload();
            }
            open();
            showScope(scope);
            ASSERT_TRUE(settle([&] { return !model->isUploading(); }));
            settleView();
            // Whether sessions are listed is judged by the page on show. The caption must say
            // "Nothing tracked" exactly when that page is the empty one.
            const bool listed = view->content()->objectName() != QStringLiteral("emptyPage");
            EXPECT_EQ(listed, c.finished || c.open > 0);
            EXPECT_EQ(view->subtitle().contains(QStringLiteral("Nothing tracked")), !listed)
                << view->subtitle().toStdString();
            if (listed && !c.finished) {
                EXPECT_THAT(view->subtitle().toStdString(),
                            ::testing::EndsWith(" · Nothing finished yet"));
            }
        }
    }
}

// The scope picker stays in one place whichever scope it shows, whole and clear of its
// neighbours, in the studio's books at the default width and at the window's smallest.
TEST_F(HistoryViewTest, TheScopePickerStaysInOnePlaceWithRoomForItsTitles) {
    joinStudio(false);
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    open();
    QWidget* bar = view->toolbar();
    auto* picker = part<QWidget>("scopePicker");
    // The strip that lays the toolbar out, as the window's pane does.
    QWidget strip;
    (new QHBoxLayout(&strip))->setContentsMargins(0, 0, 0, 0);
    // Adding the toolbar makes the strip its parent, and the strip lives on the stack. Without the
    // handover at the end of the test its destructor would delete a toolbar that belongs to the
    // screen.
    strip.layout()->addWidget(bar);
    strip.show();
    // The toolbar's width in the window's pane at 1200 and at 900 pixels.
    for (const int width : {933, 633}) {
        SCOPED_TRACE(width);
        strip.resize(width, 32);
        // Set by the first scope at each width and compared with the rest. The day scope comes
        // round a second time to catch a picker that moves and does not come back.
        std::optional<int> left;
        for (const HistoryScope scope :
             {HistoryScope::day, HistoryScope::week, HistoryScope::month, HistoryScope::day}) {
            showScope(scope);
            ASSERT_TRUE(settle([&] { return !model->isUploading(); }));
            // Layout requests are posted events, so they are delivered and both layouts activated
            // before any geometry is read; otherwise the positions could be those of the previous
            // scope.
            QCoreApplication::sendPostedEvents();
            strip.layout()->activate();
            bar->layout()->activate();
            const QRect place = picker->geometry();
            if (!left)
                left = place.left();
            EXPECT_EQ(place.left(), *left) << int(scope);
            EXPECT_GE(place.width(), picker->minimumSizeHint().width()) << int(scope);
            for (QWidget* other : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (other == picker || !other->isVisible())
                    continue;
                EXPECT_FALSE(place.intersects(other->geometry()))
                    << int(scope) << " " << other->objectName().toStdString();
                // A widget whose maximum is below its size hint cannot grow to the hint, so it is
                // held to the smaller of the two.
                EXPECT_GE(other->width(),
                          other->minimumSizeHint().boundedTo(other->maximumSize()).width())
                    << int(scope) << " " << other->objectName().toStdString();
                EXPECT_LE(other->geometry().right(), bar->width())
                    << int(scope) << " " << other->objectName().toStdString();
            }
        }
    }
    // The screen owns its toolbar.
    bar->setParent(view.get());
}

TEST_F(HistoryViewTest, ExportMenuOffersTheUploadedFileOnlyOnceThereIsOne) {
    open();
    // The bracketed entries are section headers as itemsOf() writes them.
    const QStringList always = {
        "[This day]",         "Export as CSV…",        "Export as JSON…",
        "[Everything]",       "Export all as CSV…",    "Export all as JSON…",
        "[Another computer]", "Export as a Vok file…", "Import a Vok file…"};
    EXPECT_EQ(itemsOf(*view->exportMenu()), always);
    // The upload time alone adds the item for the uploaded file and its divider; the rest of the
    // menu stays the same below them.
    model->setUploadedAt(atTime(3, 4, 9));
    settleView();
    EXPECT_EQ(itemsOf(*view->exportMenu()), QStringList({"Show uploaded file", "-"}) + always);
}

TEST_F(HistoryViewTest, ControlArrowsStepThroughDaysButNotPastToday) {
    saveSession(*model, kFacade, atTime(3, 3, 9), 3600);
    // Set before open(), so the screen starts on yesterday.
    model->setHistoryDay(atTime(3, 3, 0));
    open();
    view->activateWindow();
    // Window shortcuts fire only in the active window, so the keys wait until it is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    EXPECT_EQ(view->title(), QStringLiteral("Yesterday"));
    EXPECT_TRUE(part<QAbstractButton>("nextButton")->isEnabled());

    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ControlModifier);
    settleView();
    EXPECT_EQ(model->historyDay(), atTime(3, 4, 0));
    EXPECT_EQ(view->title(), QStringLiteral("Today"));
    EXPECT_FALSE(part<QAbstractButton>("nextButton")->isEnabled());

    // The key obeys the same limit as the button: on today it does nothing.
    QTest::keyClick(view.get(), Qt::Key_Right, Qt::ControlModifier);
    settleView();
    EXPECT_EQ(model->historyDay(), atTime(3, 4, 0));

    // Two presses without settling in between must both count, going from 4 to 2 March, so a step
    // cannot depend on the screen having caught up with the one before.
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_Left, Qt::ControlModifier);
    settleView();
    EXPECT_EQ(model->historyDay(), atTime(3, 2, 0));
    EXPECT_EQ(view->title(), QStringLiteral("Monday"));
    EXPECT_TRUE(contentTexts().contains(QStringLiteral("Nothing tracked here")));
}

TEST_F(HistoryViewTest, PeriodsStepAndComeBackToThePresent) {
    open();
    showScope(HistoryScope::month);
    EXPECT_EQ(part<QAbstractButton>("presentButton")->text(), QStringLiteral("This month"));
    EXPECT_FALSE(part<QAbstractButton>("presentButton")->isEnabled());
    EXPECT_FALSE(part<QAbstractButton>("nextButton")->isEnabled());
    // Kept as a value, so it still stands for March after the model has moved to February.
    const TimesheetPeriod march = model->period();

    part<QAbstractButton>("previousButton")->click();
    settleView();
    EXPECT_EQ(model->period(), march.offset(-1));
    EXPECT_TRUE(part<QAbstractButton>("nextButton")->isEnabled());
    EXPECT_TRUE(part<QAbstractButton>("presentButton")->isEnabled());
    EXPECT_EQ(view->title(), march.offset(-1).title());

    part<QAbstractButton>("presentButton")->click();
    settleView();
    EXPECT_EQ(model->period(), march);
    // Coming back to the present resets the history day as well as the period.
    EXPECT_EQ(model->historyDay(), atTime(3, 4, 0));
}

TEST_F(HistoryViewTest, CardMenusFollowTheGroup) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kFacade, atTime(3, 4, 9), 600);
    // Internal time belongs to no project, so the entry is built by hand and saved through the
    // store. Its 30 minutes put it below the facade's 70, and its menu says "Edit…" because there
    // is no project to edit.
    TimeEntry admin = sessionAt(atTime(3, 4, 8), atTime(3, 4, 8, 30));
    admin.isInternal = true;
    admin.projectSerial.clear();
    admin.projectName = QStringLiteral("Admin");
    model->store()->save(admin);
    saveSession(*model, kKiosk, atTime(3, 3, 9), 3600);
    open();
    ASSERT_THAT(headlines(), ElementsAre("Harbour Lofts", "Admin"));
    EXPECT_THAT(menu(cards()[0], true),
                ElementsAre("Resume", "Edit project…", "-", "Delete 2 sessions"));
    EXPECT_THAT(menu(cards()[1], true), ElementsAre("Resume", "Edit…", "-", "Delete 1 session"));
    // The context menu holds the same items.
    EXPECT_EQ(menu(cards()[0], false), menu(cards()[0], true));

    // An earlier day offers Resume but cannot resume.
    part<QAbstractButton>("previousButton")->click();
    settleView();
    ASSERT_THAT(headlines(), ElementsAre("Kiosk"));
    EXPECT_THAT(menu(cards()[0], true),
                ElementsAre("Resume (off)", "Edit project…", "-", "Delete 1 session"));
}

TEST_F(HistoryViewTest, ARunningGroupCannotBeResumedAndCountsUp) {
    run(model->start(kFacade));
    time->advance(600);
    // The tracker has to be reloaded after the clock moves before the model takes up the new time.
    model->tracker()->reload();
    open();
    ASSERT_EQ(cards().size(), 1);
    EXPECT_EQ(card(0).total, QStringLiteral("10m"));
    // A group that is already running has nothing to resume, even though it is today's.
    EXPECT_EQ(menu(cards()[0], true).value(0), QStringLiteral("Resume (off)"));

    time->advance(300);
    // The 300 seconds added to the first 600 make 15 minutes, and both the card and the subtitle
    // follow without history being refreshed explicitly.
    model->tracker()->reload();
    settleView();
    EXPECT_EQ(card(0).total, QStringLiteral("15m"));
    EXPECT_EQ(view->subtitle(), QStringLiteral("March 4, 2026 · 15m"));
}

TEST_F(HistoryViewTest, DeletingOneSessionAsksNothingAndOffersUndo) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    const TimeEntry second = saveSession(*model, kFacade, atTime(3, 4, 10), 1800);
    open();
    click(list()->expandButtonRect(cards().value(0)).center());
    // Sessions are listed oldest first, so row 1 is the one that began at 10:00. The id check
    // below makes sure that the right session is deleted.
    const QModelIndex line = rows()->index(1, 0, cards().value(0));
    ASSERT_TRUE(line.isValid());
    ASSERT_EQ(rows()->sessionAt(line).id, second.id);

    // For a session the two forms of the menu differ by the divider; for a card they hold the same
    // items.
    EXPECT_THAT(menu(line, true), ElementsAre("Edit session…", "-", "Delete session"));
    EXPECT_THAT(menu(line, false), ElementsAre("Edit session…", "Delete session"));
    trigger(line, QStringLiteral("Delete session"));
    // The deletion finishes in the background, so the test waits for the entry to be gone before
    // it looks at the screen.
    ASSERT_TRUE(settle([&] { return model->historyEntries().size() == 1; }));
    settleView();
    EXPECT_EQ(view->findChild<QMessageBox*>(), nullptr);
    ASSERT_TRUE(model->status().has_value());
    EXPECT_EQ(model->status()->text, QStringLiteral("Deleted 1 session."));
    EXPECT_THAT(model->status()->undoableDeletions, ElementsAre(second.id));
    EXPECT_EQ(card(0).detail, QStringLiteral("Facade · 1 session"));
}

TEST_F(HistoryViewTest, DeletingACardsSessionsAsksFirst) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kFacade, atTime(3, 4, 10), 1800);
    saveSession(*model, kKiosk, atTime(3, 4, 8), 600);
    open();
    ASSERT_EQ(card(0).group.project.serial, kFacade.serial);

    // An ASSERT returns void and cannot stand in a lambda that returns a value, so the box is
    // checked with EXPECT here and asserted by each caller before use.
    const auto ask = [&] {
        trigger(cards().value(0), QStringLiteral("Delete 2 sessions"));
        auto* box = view->findChild<QMessageBox*>(QStringLiteral("deleteConfirmation"));
        EXPECT_NE(box, nullptr);
        return box;
    };
    QMessageBox* box = ask();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Delete 2 sessions on P26014?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("1h 30m will be removed from this day. This cannot be undone."));
    box->findChild<QAbstractButton*>(QStringLiteral("keepButton"))->click();
    settleView();
    // Keeping leaves all three entries, so the second question starts from the same state as the
    // first.
    EXPECT_EQ(model->historyEntries().size(), 3);

    box = ask();
    ASSERT_NE(box, nullptr);
    box->findChild<QAbstractButton*>(QStringLiteral("confirmDeleteButton"))->click();
    ASSERT_TRUE(settle([&] { return model->historyEntries().size() == 1; }));
    settleView();
    EXPECT_THAT(headlines(), ElementsAre("Kiosk"));
    EXPECT_EQ(model->status()->text, QStringLiteral("Deleted 2 sessions."));
}

TEST_F(HistoryViewTest, ADayHeaderStaysPinnedWhileItsDayScrolls) {
    // Twelve projects on Wednesday and on Monday: far more than the screen holds.
    QList<Project> projects;
    for (int i = 0; i < 12; ++i)
        projects.append({.serial = QStringLiteral("P%1").arg(100 + i),
                         .name = QStringLiteral("Project %1").arg(i)});
    addProjects(*model, projects);
    for (int i = 0; i < 12; ++i) {
        // Each session lasts 240 seconds and they start 300 apart, so none overlap, and the last
        // one runs from 8:55 to 8:59. Every project gets a card of its own on both days.
        saveSession(*model, projects[i], atTime(3, 4, 8) + i * 300, 240);
        saveSession(*model, projects[i], atTime(3, 2, 8) + i * 300, 240);
    }
    open();
    showScope(HistoryScope::week);
    ASSERT_EQ(days().size(), 2);
    // Scrolling does not rebuild the rows, so these indexes can be used until the click at the
    // end. Entries 0 to 11 are Wednesday's and 12 to 23 Monday's.
    const QList<QModelIndex> all = cards();
    ASSERT_EQ(all.size(), 24);
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // Item rectangles are relative to the visible part. Adding one to the scroll value gives a
    // place in the whole list, which is how the positions below are worked out.
    const auto top = [&](const QModelIndex& index) { return list()->itemRect(index).top(); };
    const auto bottom = [&](const QModelIndex& index) { return list()->itemRect(index).bottom(); };

    // Inside Wednesday's section its header sits at the top of the visible part.
    bar->setValue(bar->value() + top(all[3]));
    EXPECT_EQ(top(days()[0]), 0);
    EXPECT_GT(top(days()[1]), bottom(all[11]));
    // What is under the pinned header is the header, not the card beneath it.
    EXPECT_EQ(list()->indexAt(QPoint(40, 10)), days()[0]);

    // Near Wednesday's end it is pushed up by the end of its day, never over Monday.
    bar->setValue(bar->value() + bottom(all[11]) - 5);
    // The last Wednesday card now ends 5 pixels below the top edge, so the header ends there too
    // and most of it is out of sight.
    EXPECT_EQ(bottom(days()[0]), bottom(all[11]));

    // Back at the top everything is where the list puts it.
    bar->setValue(0);
    EXPECT_LT(top(days()[0]), top(all[0]));

    // At the end the list keeps its inset under the last card.
    bar->setValue(bar->maximum());
    // bottom() is the last pixel row inside the rectangle, hence the 1 taken off the height.
    EXPECT_EQ(list()->viewport()->height() - 1 - bottom(all[23]), 16);

    // A click on the pinned header folds its own day.
    bar->setValue(0);
    // With the list at 0, the top of a card in the viewport is also its scroll value, so it can be
    // set directly.
    bar->setValue(top(all[3]));
    ASSERT_EQ(top(days()[0]), 0);
    click(list()->foldButtonRect(days()[0]).center());
    EXPECT_TRUE(day(0).look.isFolded);
    EXPECT_FALSE(day(1).look.isFolded);
    // The twelve cards that are left are Monday's, so the click went to the pinned header's own
    // day.
    EXPECT_EQ(cards().size(), 12);
}

// Wherever the list stands, a pinned header is all there is at its height: no row that
// scrolled up under it shows above it or beside its rounded corners.
TEST_F(HistoryViewTest, NothingOfTheRowsShowsAroundAPinnedDayHeader) {
    QList<Project> projects;
    for (int i = 0; i < 8; ++i)
        projects.append({.serial = QStringLiteral("P%1").arg(200 + i),
                         .name = QStringLiteral("Project %1").arg(i)});
    addProjects(*model, projects);
    for (int i = 0; i < 8; ++i) {
        saveSession(*model, projects[i], atTime(3, 4, 8) + i * 300, 240);
        saveSession(*model, projects[i], atTime(3, 2, 8) + i * 300, 240);
    }
    open();
    showScope(HistoryScope::week);
    // Every card open, so sessions scroll under the header too.
    for (const QModelIndex& index : cards())
        if (!list()->isExpanded(index))
            list()->toggleCard(index);
    settleView();
    QScrollBar* bar = list()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget* viewport = list()->viewport();
    // Both pictures start from this colour, and the viewport is rendered without its own
    // background. A difference between them can therefore come only from something painted over
    // it.
    const QColor ground = list()->palette().color(QPalette::Window);
    const auto picture = [&](const std::function<void(QPainter&)>& paint) {
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(ground);
        QPainter painter(&image);
        paint(painter);
        return image;
    };
    int pinned = 0;
    for (int value = 0; value <= bar->maximum(); value += 3) {
        bar->setValue(value);
        for (const QModelIndex& day : days()) {
            const QRect header = list()->itemRect(day);
            // itemRect() gives the place where the header is drawn and visualRect() the place of
            // its own row. It counts as pinned once that row has gone more than 4 pixels above the
            // top edge while the header still reaches into view.
            if (header.top() > 0 || header.bottom() < 0 || list()->visualRect(day).top() + 4 >= 0)
                continue; // not pinned: the day's own row
            ++pinned;
            const QImage shown = picture([&](QPainter& painter) {
                viewport->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            });
            const QImage alone = picture([&](QPainter& painter) {
                DayHeader::paint(painter, header, rows()->dayAt(day).look, list()->palette(), false,
                                 1.0);
            });
            // Runs the full width from the top edge down to the header's last pixel row, so rows
            // showing above the header or beside its corners would be caught.
            const QRect band(0, 0, viewport->width(), header.bottom() + 1);
            ASSERT_EQ(shown.copy(band), alone.copy(band)) << "scrolled to " << value;
        }
    }
    // Guards against a loop that skipped every position and so compared nothing.
    EXPECT_GT(pinned, 10);
}

TEST_F(HistoryViewTest, EditProjectSavesNameClientAndNumberInThatOrder) {
    saveSession(*model, kLibrary, atTime(3, 4, 8), 3600);
    open();
    trigger(cards().value(0), QStringLiteral("Edit project…"));
    auto* editor = view->findChild<QDialog*>(QStringLiteral("projectEditor"));
    ASSERT_NE(editor, nullptr);
    editor->findChild<QLineEdit*>(QStringLiteral("nameField"))
        ->setText(QStringLiteral("Reading room lamps"));
    editor->findChild<QLineEdit*>(QStringLiteral("clientField"))
        ->setText(QStringLiteral("City Archive"));
    editor->findChild<QAbstractButton*>(QStringLiteral("saveButton"))->click();
    // Saving runs in the background, so the test waits for the new name. The project comes back as
    // an optional and is checked before it is read.
    ASSERT_TRUE(settle([&] {
        const std::optional<Project> project = model->project(kLibrary.serial);
        return project && project->name == QStringLiteral("Reading room lamps");
    }));
    settleView();
    EXPECT_EQ(model->project(kLibrary.serial)->clientName, QStringLiteral("City Archive"));
    // The headline shows the client, so the card follows the client field and not the new project
    // name.
    EXPECT_THAT(headlines(), ElementsAre("City Archive"));
}

TEST_F(HistoryViewTest, AConfirmationLeftOpenNeverDeletesTheNextDaysSessions) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    saveSession(*model, kKiosk, atTime(3, 3, 9), 1800);
    open();
    trigger(cards().value(0), QStringLiteral("Delete 1 session"));
    // A QPointer turns null if the box is deleted when the day changes, so closing it by deletion
    // and closing it by hiding can both be told apart from leaving it open.
    QPointer<QMessageBox> box = view->findChild<QMessageBox*>(QStringLiteral("deleteConfirmation"));
    ASSERT_FALSE(box.isNull());

    // Yesterday's card may take the same place, now showing Kiosk.
    part<QAbstractButton>("previousButton")->click();
    settleView();
    ASSERT_THAT(headlines(), ElementsAre("Kiosk"));
    EXPECT_TRUE(box.isNull() || !box->isVisible());
    // If the box still exists, its confirm button is pressed anyway: even then Kiosk's session
    // must survive, though it sits where the facade's card was.
    if (box)
        box->findChild<QAbstractButton*>(QStringLiteral("confirmDeleteButton"))->click();
    settleView();
    EXPECT_EQ(model->historyEntries().size(), 1);
}

TEST_F(HistoryViewTest, LayoutPickerSwitchesAWeekToTheCalendarAndBack) {
    saveSession(*model, kFacade, atTime(3, 4, 7), 3600);
    open();
    showScope(HistoryScope::week);
    auto* picker = part<Segments>("layoutPicker");
    // Segment 1 is the second one, the calendar.
    QTest::mouseClick(picker, Qt::LeftButton, {}, picker->segmentRect(1).center());
    settleView();
    EXPECT_EQ(model->historyLayout(), HistoryLayout::calendar);
    EXPECT_EQ(view->content()->objectName(), QStringLiteral("historyCalendar"));
    // The day scope ignores the layout.
    showScope(HistoryScope::day);
    // The layout choice concerns weeks and months; a day is shown as the list even while the
    // calendar is chosen.
    EXPECT_EQ(view->content(), view->dayList());
}

} // namespace
} // namespace vok::testing

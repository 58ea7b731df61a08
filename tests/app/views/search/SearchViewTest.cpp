/*
 * Drives the search screen as a person would and reads back what it shows, on a real store and
 * model under virtual time. A test saves sessions, types a query, lets the model's pause and
 * search run out, and then looks at labels, cards, the editor or the accessibility tree.
 * SearchHarness holds these steps; fixture tests inherit one, while table tests build a fresh one
 * per case so that no case sees the sessions of another. Sessions have to be saved before the
 * query is typed, since typing is what starts the search that finds them.
 */
#include "app/views/search/SearchView.h"

#include "../ScreenHarness.h"
#include "../components/FocusEvents.h"
#include "Fixtures.h"
#include "app/views/history/EntryEditor.h"
#include "app/views/search/SearchRangeControl.h"
#include "app/views/search/SearchResultsList.h"
#include "app/views/search/SearchResultsModel.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

// Lengths in seconds, the unit of the session times and of the clock's advance().
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Has no client, so its cards and client rows fall back to the project's own name.
const Project kOpenDay{.serial = "P26030", .name = "Open day"};

// A search screen on a real model on virtual time. Table cases make one per case.
class SearchHarness : public OneComputer, public ScreenHarness<SearchView> {
public:
    // The screen as the window shows it: with its toolbar, at the pane's size.
    SearchHarness()
        : ScreenHarness(openedLate(view, [this] { return std::make_unique<SearchView>(*model); })) {
        // The model is brought up before projects are added to it; both come before a test body
        // runs, so a test can save sessions at once.
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary, kOpenDay});
    }
    // The view was built on *model, so it goes first. The drain comes after both, while the base
    // classes still stand.
    ~SearchHarness() {
        view.reset();
        model.reset();
        VirtualTime::drain();
    }

    QString text(const char* name) { return part<QLabel>(name)->text(); }
    // Gives the object name of the page in front, taken from the first stack found under the
    // screen, or an empty string if there is none.
    QString currentPage() {
        for (auto* stack : shown().findChildren<QStackedWidget*>())
            return stack->currentWidget()->objectName();
        return {};
    }

    // Typing into the query field, then the model's pause and search.
    void type(const QString& query) {
        auto* field = part<QLineEdit>("searchField");
        field->clear();
        field->setText(query);
        // QLineEdit sends textEdited only for a user's edits, not for clear() or setText(), so it
        // is sent by hand here.
        Q_EMIT field->textEdited(query);
        settleSearch();
    }
    // Moves the clock by the whole pause, then waits for the search to end. Without the advance
    // the virtual clock would stand still and the search would not begin.
    void settleSearch() {
        time->advance(AppModel::searchPauseSeconds);
        // A failed ASSERT leaves only this helper, not the test that called it; it also needs the
        // helper to return void.
        ASSERT_TRUE(settle([&] { return !model->isSearching(); }));
        VirtualTime::drain();
    }
    // Saves a session that began daysAgo days before the virtual now and lasted the given hours.
    // With the clock on Mar 4, 2026, work(kFacade, 1, 2) is two hours on Mar 3. The entry is
    // returned so that a test can change it and save it again.
    TimeEntry work(const Project& project, double daysAgo, double hours) {
        return saveSession(*model, project, time->now() - daysAgo * kDay, hours * kHour);
    }
    // Builds an entry from its start and end, marks it internal and writes it straight to the
    // store. Its description stands in for the project name on the card.
    TimeEntry internal(const QString& description, double daysAgo, double hours) {
        TimeEntry entry = sessionAt(time->now() - daysAgo * kDay,
                                    time->now() - daysAgo * kDay + hours * kHour, description);
        entry.isInternal = true;
        entry.projectSerial.clear();
        model->store()->save(entry);
        return entry;
    }
    SearchResultsList& list() { return *shown().results(); }
    SearchResultsModel& results() { return *list().results(); }
    // The results are a tree of two levels: cards are the top rows, and the sessions of a card are
    // the child rows under it.
    QModelIndex card(int card) { return results().index(card, 0); }
    // The parameter hides the method of the same name, so this-> is needed to reach it.
    QModelIndex session(int card, int row) { return results().index(row, 0, this->card(card)); }
    bool isOpen(int card) { return list().isExpanded(this->card(card)); }
    // The drain lets what the click set off finish before the test reads the screen.
    void click(QWidget* widget, QPoint at) {
        QTest::mouseClick(widget, Qt::LeftButton, {}, at);
        VirtualTime::drain();
    }
    // Where a person clicks: the middle of what the item shows.
    void clickItem(const QModelIndex& index) {
        // visualRect() is in the viewport's coordinates, so the click goes to the viewport, not to
        // the list. The item has to be showing: a session in a closed card has an empty rectangle.
        click(list().viewport(), list().visualRect(index).center());
    }
    void clickHeader(int card) { clickItem(this->card(card)); }
    // Title and total in row order, such as "City Library 2h", so one comparison checks the order,
    // the titles and the sums.
    QStringList cardTitles() {
        QStringList titles;
        for (int i = 0; i < results().rowCount(); ++i)
            titles << card(i).data(SearchResultsModel::TitleRole).toString() + " " +
                          card(i).data(SearchResultsModel::DurationRole).toString();
        return titles;
    }
    // What a screen reader finds in the results: each shown child's name, and whether an
    // open card says so.
    QStringList spokenChildren() {
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&list());
        QStringList names;
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface* child = tree->child(i);
            // Rows hidden in closed cards may still be children of the tree; the ones marked
            // invisible are left out.
            if (child->state().invisible)
                continue;
            names << child->text(QAccessible::Name) +
                         (child->state().expanded ? QStringLiteral(" (open)") : QString());
        }
        return names;
    }

    std::unique_ptr<SearchView> view;
};

// GoogleTest builds a new fixture for each TEST_F, so the books, the clock and the screen start
// afresh each time.
class SearchScreenTest : public ::testing::Test, public SearchHarness {};

TEST_F(SearchScreenTest, TheRangeSegmentsShowAndSetTheModelsRange) {
    auto* control = part<SearchRangeControl>("rangeControl");
    QStringList labels;
    for (SearchRange range : SearchRange::allCases())
        labels << control->segment(range)->text();
    EXPECT_EQ(labels, QStringList({"7D", "1M", "3M", "6M", "YTD", "1Y", "All"}));
    // Read before the first click, as the loop below moves the range away from where the model
    // starts.
    EXPECT_TRUE(control->segment(SearchRange::threeMonths)->isChecked()) << "the model's start";

    for (SearchRange range : SearchRange::allCases()) {
        SCOPED_TRACE(range.label().toStdString());
        click(control->segment(range), {5, 5});
        EXPECT_EQ(model->searchRange(), range);
        // After each click every segment is looked at, so a segment that stays checked beside the
        // chosen one is caught.
        for (SearchRange other : SearchRange::allCases())
            EXPECT_EQ(control->segment(other)->isChecked(), other == range);
    }
    // A range set elsewhere (a switch of books keeps it; "Search all time" sets it) shows.
    model->setSearchRange(SearchRange::week);
    EXPECT_TRUE(control->segment(SearchRange::week)->isChecked());
    // The loop ended on All, so the segment last clicked must let go when the range is set on the
    // model.
    EXPECT_FALSE(control->segment(SearchRange::all)->isChecked());
}

// Tab lands on the range in force, from the field and back from after it; the arrows go on
// to the next range and choose it.
TEST_F(SearchScreenTest, TabLandsOnTheRangeInForce) {
    auto* control = part<SearchRangeControl>("rangeControl");
    auto* field = part<QLineEdit>("searchField");
    // Keyboard focus moves only in an active window, so the test waits for that before it sends a
    // Tab.
    shown().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown()));
    // The first range in the row, the one in the middle and the last.
    for (SearchRange range : {SearchRange::threeMonths, SearchRange::week, SearchRange::all}) {
        SCOPED_TRACE(range.label().toStdString());
        model->setSearchRange(range);
        VirtualTime::drain();
        field->setFocus();
        QWidget* at = field;
        // Tabs on until the focus is inside the range control. The bound of 8 keeps a control that
        // Tab cannot reach from looping for ever; the check below then fails.
        for (int i = 0; i < 8 && !control->isAncestorOf(at); ++i) {
            QTest::keyClick(at, Qt::Key_Tab);
            at = QApplication::focusWidget();
            ASSERT_NE(at, nullptr);
        }
        EXPECT_EQ(at, control->segment(range));
        // From the stop after the range, back.
        QTest::keyClick(at, Qt::Key_Tab);
        // Shift+Tab from the next stop must come back to the range in force, not to the last
        // segment of the row.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), control->segment(range));
    }
    // The loop ended with the focus on All, the last segment, so Left goes to the one before it,
    // 1Y.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    VirtualTime::drain();
    EXPECT_EQ(model->searchRange(), SearchRange::year);
    EXPECT_EQ(QApplication::focusWidget(), control->segment(SearchRange::year));
}

TEST_F(SearchScreenTest, TheContentFollowsTheQueryAndTheResults) {
    work(kFacade, 1, 2);
    struct Case {
        const char* query;
        const char* page;
        bool clearButton;
        const char* subtitle;
    };
    // The cases run in order on one screen, so the last one checks the way back from results to
    // the empty state. Blanks and a tab are no query, but they are text in the field: the empty
    // state shows along with the clear button.
    const Case cases[] = {
        {"", "emptyState", false, ""},     {"  \t", "emptyState", true, ""},
        {"zzz", "nothingFound", true, ""}, {"harbour", "resultsScroll", true, "Mar 3, 2026"},
        {"", "emptyState", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        type(QString::fromUtf8(c.query));
        EXPECT_EQ(currentPage(), QLatin1String(c.page));
        EXPECT_EQ(shows("clearSearchButton"), c.clearButton);
        EXPECT_FALSE(shows("searchProgress"));
        EXPECT_EQ(view->subtitle(), QString::fromUtf8(c.subtitle));
    }
}

TEST_F(SearchScreenTest, NothingFoundNamesTheQueryAsTyped) {
    type(QStringLiteral(" nowhere "));
    // Collects every label named "title" on the page, so that a second title beside the expected
    // one fails as well.
    const QStringList titles = [&] {
        QStringList all;
        for (auto* label : part("nothingFound")->findChildren<QLabel*>(QStringLiteral("title")))
            all << label->text();
        return all;
    }();
    EXPECT_EQ(titles, QStringList({QStringLiteral("No Results for “ nowhere ”")}));
}

TEST_F(SearchScreenTest, ASearchThatCannotReadTheBooksSaysSo) {
    work(kFacade, 1, 2);
    // Broken only after the session is saved, so that the search is what fails and not the setup.
    breakTable(*model->store(), QStringLiteral("entries"));
    // type() waits for isSearching() to go false, so this also needs a failed search to end.
    type(QStringLiteral("facade"));
    // The failure shares the page of an empty result; the texts on it tell the two apart.
    EXPECT_EQ(currentPage(), QStringLiteral("nothingFound"));
    QStringList texts;
    for (auto* label : part("nothingFound")->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_THAT(texts, ::testing::Contains(QStringLiteral("Could not search")));
    // The optional is dereferenced on the next line, so the test must stop here if it is empty.
    ASSERT_TRUE(model->searchError());
    EXPECT_THAT(texts, ::testing::Contains(*model->searchError()));
    EXPECT_THAT(texts, ::testing::Not(::testing::Contains(
                           QStringLiteral("No Results for \u201cfacade\u201d"))));
}

TEST_F(SearchScreenTest, WhileASearchRunsTheProgressTakesTheClearButtonsPlace) {
    shown();
    // Done by hand instead of with type(), which would run the search to its end and leave no
    // moment in which it is running.
    part<QLineEdit>("searchField")->setText(QStringLiteral("facade"));
    Q_EMIT part<QLineEdit>("searchField")->textEdited(QStringLiteral("facade"));
    // The clock has not moved, so the pause still holds the search back; the running state is set
    // directly.
    model->setIsSearching(true);
    EXPECT_TRUE(shows("searchProgress"));
    EXPECT_FALSE(shows("clearSearchButton"));
    // The real search now runs, and its end clears the state that was set by hand.
    settleSearch();
    EXPECT_FALSE(shows("searchProgress"));
    EXPECT_TRUE(shows("clearSearchButton"));
}

TEST_F(SearchScreenTest, TheClearButtonEmptiesTheQueryAndShowsTheEmptyStateAtOnce) {
    work(kFacade, 1, 2);
    type(QStringLiteral("facade"));
    ASSERT_EQ(currentPage(), QStringLiteral("resultsScroll"));
    // No settleSearch() follows: the query, the field and the page must change without waiting for
    // the pause.
    part<QAbstractButton>("clearSearchButton")->click();
    EXPECT_EQ(model->searchQuery(), QString());
    EXPECT_EQ(part<QLineEdit>("searchField")->text(), QString());
    EXPECT_EQ(currentPage(), QStringLiteral("emptyState"));
}

// What the summary card reads for a set of found sessions.
TEST(SearchScreenTables, TheSummaryAddsUpTheSessionsAndListsAHandfulOfClients) {
    // Each case carries a function that fills the books of its own harness, as the harness is only
    // made inside the loop.
    struct Case {
        const char* name;
        std::function<void(SearchHarness&)> arrange;
        const char* query;
        const char* total;
        const char* count;
        QStringList clients; // shown client rows
    };
    const Case cases[] = {
        {"one session of one client",
         [](SearchHarness& t) { t.work(kFacade, 1, 2); },
         "facade",
         "2h",
         "across 1 session · 1 client",
         {}},
        {"internal time and a client are two clients",
         [](SearchHarness& t) {
             // 1.5 and 0.5 hours make 2h. Internal time counts as a client of its own, which
             // brings the count to two, enough for the rows to show.
             t.work(kFacade, 1, 1.5);
             t.internal("Facade meeting", 2, 0.5);
         },
         "facade",
         "2h",
         "across 2 sessions · 2 clients",
         {"Harbour Lofts 1 project 1h 30m", "Internal 1 project 30m"}},
        {"a project without a client counts under its name",
         [](SearchHarness& t) {
             // The library's 3 and 1 hours add up to 4h in one row, above the 1h of the open day:
             // three sessions, two clients, 5h.
             t.work(kOpenDay, 1, 1);
             t.work(kLibrary, 2, 3);
             t.work(kLibrary, 3, 1);
         },
         "o",
         "5h",
         "across 3 sessions · 2 clients",
         {"City Library 1 project 4h", "Open day 1 project 1h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchHarness t;
        c.arrange(t);
        t.type(QString::fromUtf8(c.query));
        EXPECT_EQ(t.text("searchTotal"), QLatin1String(c.total));
        EXPECT_EQ(t.text("sessionCount"), QString::fromUtf8(c.count));
        QStringList rows;
        // Rows are read only if their container shows, so hidden rows compare equal to the empty
        // list of the first case.
        if (t.shows("clientRows"))
            for (QWidget* row : t.part("clientRows")->findChildren<QWidget*>("clientRow"))
                rows << row->findChild<QLabel*>("clientName")->text() + " " +
                            row->findChild<QLabel*>("clientProjects")->text() + " " +
                            row->findChild<QLabel*>("clientTotal")->text();
        EXPECT_EQ(rows, c.clients);
    }
}

TEST(SearchScreenTables, ClientRowsShowForTwoToFiveClientsOnly) {
    // Two pairs, each on either side of an edge: 1 and 2, 5 and 6.
    for (int clients : {1, 2, 5, 6}) {
        SCOPED_TRACE(clients);
        SearchHarness t;
        for (int i = 0; i < clients; ++i) {
            // Each project has its own client, so projects and clients are equal in number, and
            // the common word "Shared" lets one query find them all.
            const Project project{.serial = QStringLiteral("Q%1").arg(i),
                                  .name = QStringLiteral("Shared %1").arg(i),
                                  .clientName = QStringLiteral("Client %1").arg(i)};
            addProjects(*t.model, {project});
            // The days differ and so do the lengths; with six clients the oldest session is six
            // days back, well inside the three months the screen starts with.
            t.work(project, 1 + i, 1 + i);
        }
        t.type(QStringLiteral("shared"));
        EXPECT_EQ(t.shows("clientRows"), clients >= 2 && clients <= 5);
        if (t.shows("clientRows")) {
            EXPECT_EQ(t.part("clientRows")->findChildren<QWidget*>("clientRow").size(), clients);
        }
    }
}

// The cards, in the order and with the totals the screen shows them.
TEST(SearchScreenTables, CardsGoByTotalLargestFirstAndEqualTotalsByTheirNewestSession) {
    struct Case {
        const char* name;
        std::function<void(SearchHarness&)> arrange;
        QStringList cards; // title and total
    };
    const Case cases[] = {
        {"larger totals first",
         [](SearchHarness& t) {
             // Neither Facade session is longer than the library's, and their sum, 1.5 hours, is
             // still below 2, so the library leads although its session is not the newest.
             t.work(kFacade, 1, 1);
             t.work(kLibrary, 2, 2);
             t.work(kFacade, 3, 0.5);
         },
         {"City Library 2h", "Harbour Lofts 1h 30m"}},
        {"equal totals keep the order of their newest sessions",
         [](SearchHarness& t) {
             // Saved out of order on purpose: the days 2, 1 and 3 must come out as 1, 2, 3.
             t.work(kLibrary, 2, 1);
             t.work(kFacade, 1, 1);
             t.work(kOpenDay, 3, 1);
         },
         {"Harbour Lofts 1h", "City Library 1h", "Open day 1h"}},
        {"each internal session is a card of its own",
         [](SearchHarness& t) {
             // The same description twice must not merge. With 2h, 1h 30m and 1h the project's
             // card lands between the two.
             t.internal("Office meeting", 1, 1);
             t.internal("Office meeting", 2, 2);
             t.work(kFacade, 3, 1.5);
         },
         {"Office meeting 2h", "Harbour Lofts 1h 30m", "Office meeting 1h"}},
        {"a running session counts up to now",
         [](SearchHarness& t) {
             t.work(kLibrary, 1, 1);
             // Started at the virtual now, so the 90 minutes added next are its whole length; the
             // tracker's reload then takes up the new time.
             run(t.model->start(kFacade));
             t.time->advance(90 * 60);
             t.model->tracker()->reload();
         },
         {"Harbour Lofts 1h 30m", "City Library 1h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchHarness t;
        c.arrange(t);
        // Set before typing, so that the search that type() waits for already covers all time.
        t.model->setSearchRange(SearchRange::all);
        t.type(QStringLiteral("e"));
        EXPECT_EQ(t.cardTitles(), c.cards);
    }
}

TEST_F(SearchScreenTest, ARunningSessionsCardGrowsWithTheTrackersClock) {
    run(model->start(kFacade));
    time->advance(30 * 60);
    model->tracker()->reload();
    type(QStringLiteral("facade"));
    ASSERT_EQ(cardTitles(), QStringList({"Harbour Lofts 30m"}));
    // Opened first, so that the session's row is there to be updated and an open card is there to
    // be lost.
    clickHeader(0);
    // The spies start after the search has settled, so they record only what the clock brings
    // about.
    QSignalSpy changed(&results(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&results(), &QAbstractItemModel::modelReset);
    time->advance(15 * 60);
    // No new query is typed: the reload alone has to carry 30 + 15 = 45 minutes to the card, the
    // session and the total.
    model->tracker()->reload();
    VirtualTime::drain();
    EXPECT_EQ(cardTitles(), QStringList({"Harbour Lofts 45m"}));
    EXPECT_EQ(session(0, 0).data(SearchResultsModel::DurationRole), QStringLiteral("45m"));
    EXPECT_EQ(text("searchTotal"), QStringLiteral("45m"));
    // The clock changes texts, not rows: the card stays open, and what changed says so.
    EXPECT_EQ(reset.count(), 0);
    EXPECT_TRUE(isOpen(0));
    QList<QModelIndex> told;
    // The first argument of dataChanged is the top left index. A card and its session have
    // different parents, so one signal cannot cover both.
    for (const QList<QVariant>& signal : changed)
        told << signal[0].value<QModelIndex>();
    EXPECT_TRUE(told.contains(card(0)));
    EXPECT_TRUE(told.contains(session(0, 0)));
}

TEST_F(SearchScreenTest, CardsOpenToTheirSessionsNewestFirstAndStayOpenWhileTheScreenLives) {
    TimeEntry older = work(kFacade, 3, 1);
    older.task = QStringLiteral("Design");
    older.note = QStringLiteral("North elevation");
    // Saving the changed copy replaces the entry that work() saved; it does not add another
    // session.
    model->store()->save(older);
    work(kFacade, 1, 2);
    work(kLibrary, 2, 4);
    type(QStringLiteral("e"));
    // The library's 4h come before the 3h of Facade, so Facade, with the two sessions, is card 1.
    ASSERT_EQ(results().rowCount(), 2);
    EXPECT_FALSE(isOpen(0));
    EXPECT_FALSE(isOpen(1));
    EXPECT_TRUE(list().visualRect(session(1, 0)).isEmpty()) << "a closed card shows no rows";

    clickHeader(1);
    EXPECT_FALSE(isOpen(0));
    ASSERT_TRUE(isOpen(1));
    const auto row = [&](int r) {
        QStringList texts;
        for (int role : {SearchResultsModel::DayRole, SearchResultsModel::TaskRole,
                         SearchResultsModel::NoteRole, SearchResultsModel::DurationRole})
            texts << session(1, r).data(role).toString();
        return texts;
    };
    // The newest session comes first. A task or note that is not set reads as an empty text, and a
    // note that is set comes in quotation marks.
    EXPECT_EQ(row(0), QStringList({"Mar 3, 2026", "", "", "2h"}));
    EXPECT_EQ(row(1), QStringList({"Mar 1, 2026", "Design", "“North elevation”", "1h"}));
    EXPECT_LT(list().visualRect(session(1, 0)).bottom(), list().visualRect(session(1, 1)).top());
    // QRect::bottom() is the last row of pixels inside the rectangle, one less than top plus
    // height, hence the + 1.
    EXPECT_EQ(list().height(), list().visualRect(session(1, 1)).bottom() + 1)
        << "the list is as tall as its cards, so the screen's scroll area reaches the last";
    EXPECT_EQ(list().verticalScrollBar()->maximum(), 0) << "the wheel scrolls the screen";

    // The card leaves the results and comes back open.
    type(QStringLiteral("library"));
    ASSERT_EQ(results().rowCount(), 1);
    // Row 0 is the library, which was never opened: being open must not pass to whichever card
    // takes a row.
    EXPECT_FALSE(isOpen(0));
    type(QStringLiteral("e"));
    EXPECT_TRUE(isOpen(1));

    clickHeader(1);
    EXPECT_FALSE(isOpen(1));
}

// An open card's row has one line's room: a note of several lines shows there on one line,
// its first line whole, and reads so too.
TEST_F(SearchScreenTest, ANoteOfSeveralLinesShowsOnItsRowsOneLine) {
    TimeEntry entry = work(kFacade, 1, 1);
    // Three kinds of break in one note. Each becomes a single blank, and "\r\n" counts as one
    // break, not two.
    entry.note = QStringLiteral("Sketches\nfor the roof\r\nand the door\u2028and more");
    model->store()->save(entry);
    type(QStringLiteral("facade"));
    ASSERT_EQ(results().rowCount(), 1);
    clickHeader(0);
    ASSERT_TRUE(isOpen(0));
    EXPECT_EQ(session(0, 0).data(SearchResultsModel::NoteRole).toString(),
              QStringLiteral("“Sketches for the roof and the door and more”"));
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]"));
    // Goes through Qt's own roles and the first of the model's, so that a tooltip or a spoken text
    // cannot carry a break either. A role without data gives an empty string and passes.
    for (int role = 0; role <= Qt::UserRole + 20; ++role)
        EXPECT_FALSE(session(0, 0).data(role).toString().contains(lineBreak)) << role;
}

TEST_F(SearchScreenTest, TwoInternalCardsOpenAndCloseOnTheirOwn) {
    internal("Office", 1, 1);
    internal("Office", 2, 2);
    type(QStringLiteral("office"));
    // The two-hour session is card 0, the one-hour session card 1. Both have the same title, so
    // the title cannot be what tells the open card from the closed one.
    ASSERT_EQ(results().rowCount(), 2);
    EXPECT_EQ(card(0).data(SearchResultsModel::BadgeRole), QStringLiteral("internal"));
    clickHeader(0);
    EXPECT_TRUE(isOpen(0));
    EXPECT_FALSE(isOpen(1));
    clickHeader(1);
    // The second click on card 0 closes it while card 1 is open, which shows that the two states
    // are kept apart.
    clickHeader(0);
    EXPECT_FALSE(isOpen(0));
    EXPECT_TRUE(isOpen(1));
}

// What a screen reader hears of the screen's controls and lines: the screen's own words.
TEST_F(SearchScreenTest, TheControlsReachTheAccessibilityTreeWordForWord) {
    work(kFacade, 1, 1);
    // 200 days lie outside the three months, which brings up the line on older matches and its
    // button; both are read in the table below.
    work(kFacade, 200, 1);
    type(QStringLiteral("facade"));
    // Whether older matches exist is known only some time after the search itself, so it needs a
    // wait of its own.
    ASSERT_TRUE(settle([&] { return view->hasOlder(); }));
    VirtualTime::drain();
    struct Case {
        const char* widget;
        QAccessible::Text text;
        const char* heard;
    };
    const Case cases[] = {
        {"clearSearchButton", QAccessible::Name, "Clear the search"},
        {"exportButton", QAccessible::Name, "Export everything"},
        {"exportButton", QAccessible::Description,
         "Search results are a view of your history; export writes all of it"},
        {"range-threeMonths", QAccessible::Name, "3M"},
        {"sessionCount", QAccessible::Name, "across 1 session · 1 client"},
        {"olderMatches", QAccessible::Name,
         "Showing the last 3 months. There is more before that."},
        {"searchAllTimeButton", QAccessible::Name, "Search all time"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget);
        QWidget* widget = part(c.widget);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(c.text),
                  QString::fromUtf8(c.heard));
    }
}

// What a screen reader hears of the results while cards open and close and the query changes:
// one child per shown card and session, named with what the row shows.
TEST_F(SearchScreenTest, AScreenReaderFindsEachShownCardAndSessionByWhatItShows) {
    QAccessible::setActive(true);
    // The switch is global to the process; the guard turns it off even if an ASSERT leaves the
    // test early.
    const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
    TimeEntry older = work(kFacade, 3, 1);
    older.task = QStringLiteral("Design");
    older.note = QStringLiteral("North elevation");
    model->store()->save(older);
    work(kFacade, 1, 2);
    internal("Office meeting", 2, 0.5);
    type(QStringLiteral("e"));
    ASSERT_EQ(QAccessible::queryAccessibleInterface(&list())->text(QAccessible::Name),
              QStringLiteral("Search results"));

    // Badge, title, subtitle and total are joined into one name. 1 + 2 hours are 3h, so this card
    // comes before the half hour of internal work.
    const QString facade = "Project number P26014, Harbour Lofts, Facade · 2 sessions, 3h";
    const QString office =
        "Internal work, no project, Office meeting, Office meeting · 1 session, 30m";
    // A session without a task or note is read as its day and length alone, with no empty parts
    // between commas.
    const QString sessions[] = {"Mar 3, 2026, 2h",
                                "Mar 1, 2026, Task, Design, “North elevation”, 1h"};
    struct Step {
        const char* name;
        std::function<void()> act;
        QStringList heard;
    };
    // Each step starts from where the one before left the screen. The search for "harbour" drops
    // the office card, and closing the card then takes both sessions out of what is heard.
    const Step steps[] = {
        {"every card closed", [] {}, {facade, office}},
        {"the first card opened",
         [&] { clickHeader(0); },
         {facade + " (open)", sessions[0], sessions[1], office}},
        {"a narrower search keeps the card open",
         [&] { type(QStringLiteral("harbour")); },
         {facade + " (open)", sessions[0], sessions[1]}},
        {"the card closed again", [&] { clickHeader(0); }, {facade}},
        {"nothing found", [&] { type(QStringLiteral("zzz")); }, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        EXPECT_EQ(spokenChildren(), step.heard);
    }
}

TEST_F(SearchScreenTest, PressingASessionOpensItInTheEditorOnce) {
    work(kFacade, 1, 2);
    type(QStringLiteral("facade"));
    clickHeader(0);
    ASSERT_TRUE(isOpen(0));
    EXPECT_EQ(shown().findChildren<EntryEditor*>().size(), 0);

    clickItem(session(0, 0));
    // The editor is looked for among the children of the screen's window, which is where a second
    // one would turn up as well.
    const auto editors = shown().findChildren<EntryEditor*>();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_TRUE(editors[0]->isVisible());
    EXPECT_EQ(editors[0]->windowModality(), Qt::WindowModal);

    // Another press while the editor is up opens no second one.
    clickItem(session(0, 0));
    EXPECT_EQ(shown().findChildren<EntryEditor*>().size(), 1);
}

TEST_F(SearchScreenTest, TheKeyboardMovesThroughHeadersAndOpenSessionsAndPressesThem) {
    work(kFacade, 3, 1);
    work(kFacade, 1, 2);
    // The library, with 4h, is card 0 and has one session; Facade, with 3h, is card 1 and has two.
    work(kLibrary, 2, 4);
    type(QStringLiteral("e"));
    ASSERT_EQ(results().rowCount(), 2);
    list().setFocus();
    const auto key = [&](Qt::Key k) {
        QTest::keyClick(&list(), k);
        VirtualTime::drain();
    };
    // The current card, and its session or -1 for its header.
    const auto at = [&] {
        // A valid parent means that the current row is a session; a header has none and is given
        // as -1.
        const QModelIndex current = list().currentIndex();
        return current.parent().isValid() ? std::pair(current.parent().row(), current.row())
                                          : std::pair(current.row(), -1);
    };
    // No key has been pressed yet: the focus alone makes the first header current.
    EXPECT_EQ(at(), std::pair(0, -1));

    // Closed cards: Down goes header to header and stops at the last.
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(1, -1));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(1, -1));
    // Right opens, Down walks its sessions, End goes to the last of them.
    key(Qt::Key_Right);
    ASSERT_TRUE(isOpen(1));
    key(Qt::Key_Down);
    EXPECT_EQ(at(), std::pair(1, 0));
    // End goes to the last row showing, which is a session only because the last card is open.
    key(Qt::Key_End);
    EXPECT_EQ(at(), std::pair(1, 1));
    EXPECT_EQ(list().currentIndex().data(Qt::AccessibleTextRole),
              QStringLiteral("Mar 1, 2026, 1h"));
    // Left closes the card from one of its sessions and stands on its header.
    key(Qt::Key_Left);
    EXPECT_FALSE(isOpen(1));
    EXPECT_EQ(at(), std::pair(1, -1));
    // Return presses a header as a click does, and then a session, which opens its editor.
    key(Qt::Key_Home);
    // Home brings the current row back to the first header, so Return acts on the library's card.
    key(Qt::Key_Return);
    ASSERT_TRUE(isOpen(0));
    key(Qt::Key_Down);
    EXPECT_EQ(shown().findChildren<EntryEditor*>().size(), 0);
    // Space has to press a row just as Return does; before it no editor is open, so Down alone
    // opened none.
    key(Qt::Key_Space);
    EXPECT_EQ(shown().findChildren<EntryEditor*>().size(), 1);
    EXPECT_EQ(at(), std::pair(0, 0));
    // Up from a card's first session goes to its header, and on to the card before.
    key(Qt::Key_Up);
    EXPECT_EQ(at(), std::pair(0, -1));
}

// From the query field alone: Tab goes on to things that show, Down reaches the results, and
// Return opens a card and then a session in the editor.
TEST_F(SearchScreenTest, TheResultsAreReachedFromTheFieldByKeyboard) {
    work(kFacade, 1, 2);
    work(kLibrary, 2, 4);
    auto* field = part<QLineEdit>("searchField");
    shown().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown()));
    field->setFocus();
    // Real key presses make the field send textEdited itself, so only the wait is needed here.
    QTest::keyClicks(field, QStringLiteral("e"));
    settleSearch();
    ASSERT_EQ(results().rowCount(), 2);

    // Every Tab stop shows and is named; the scroll area round the results is none.
    QStringList stops;
    // Walks the Tab order until it comes round to the field again or the focus is lost; the limit
    // of 12 stops ends the walk if neither happens.
    for (QWidget* at = field; stops.size() < 12;) {
        QTest::keyClick(at, Qt::Key_Tab);
        at = QApplication::focusWidget();
        if (!at || at == field)
            break;
        stops.append(at->objectName());
        EXPECT_TRUE(at->isVisible()) << at->objectName().toStdString();
        EXPECT_NE(at->objectName(), QStringLiteral("resultsScroll"));
    }
    EXPECT_TRUE(stops.contains(list().objectName())) << stops.join(u',').toStdString();

    // The walk may have ended anywhere, so the focus is put back before Down is tried.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_TRUE(list().hasFocus());
    // Arriving by Down must leave a current row, or the Return that follows would have nothing to
    // press.
    EXPECT_EQ(list().currentIndex(), card(0));
    QTest::keyClick(&list(), Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_TRUE(isOpen(0));
    QTest::keyClick(&list(), Qt::Key_Down);
    QTest::keyClick(&list(), Qt::Key_Return);
    VirtualTime::drain();
    EXPECT_EQ(shown().findChildren<EntryEditor*>().size(), 1);
}

// Typing keeps the keys in the field, and a reader hears no result row as the focus, however
// the results change under it (as the panel's search does); Down then moves the focus into
// the results, and the reader hears the card there once.
TEST_F(SearchScreenTest, TypingTellsAReaderOfNoResultAsTheFocus) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no accessibility here";
    work(kFacade, 1, 2);
    work(kLibrary, 2, 4);
    work(kOpenDay, 3, 1);
    auto* field = part<QLineEdit>("searchField");
    shown().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown()));
    field->setFocus();
    // Made after the field has taken the focus, so that this first move is not among what is
    // heard.
    FocusEvents heard;
    // Keys typed one by one; an empty one is Backspace.
    for (const QString& keys : {QStringLiteral("a"), QStringLiteral("c"), QString(), QString(),
                                QStringLiteral("Li"), QString(), QString(), QStringLiteral("o")}) {
        // The field goes through "a", "ac", "a", empty, "Li", "L", empty and "o", so results come,
        // change and vanish under the focus.
        SCOPED_TRACE(field->text().toStdString() + " then " + keys.toStdString());
        if (keys.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, keys);
        settleSearch();
        ASSERT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(heard.said(), QStringList()) << "the focus is in the field";
        // Emptied after each step, so that something heard is charged to the keys that caused it.
        heard.clear();
    }
    ASSERT_GT(results().rowCount(), 0);
    QTest::keyClick(field, Qt::Key_Down);
    VirtualTime::drain();
    ASSERT_TRUE(list().hasFocus());
    const QString tree = list().objectName() + QStringLiteral(": ");
    // Two things are heard, in this order: the list that took the focus, then its current card. A
    // third entry, such as the card said twice, fails.
    EXPECT_EQ(heard.said(), (QStringList{tree + list().accessibleName(),
                                         tree + card(0).data(Qt::AccessibleTextRole).toString()}));
}

TEST_F(SearchScreenTest, ExportEverythingWritesEverySessionWhateverTheQuery) {
    work(kFacade, 1, 2);
    work(kLibrary, 2, 1);
    // Outside the query and also outside the three months, so the export can hold it only if it
    // heeds neither.
    work(kOpenDay, 200, 1);
    type(QStringLiteral("facade"));
    ASSERT_EQ(model->searchResults().size(), 1);
    const QString path = computer.root.filePath(QStringLiteral("all.csv"));
    // The answer has to be waiting before the click, as the dialog is asked for a path while the
    // export runs.
    computer.dialogs->answers.push_back(path);

    part<QAbstractButton>("exportButton")->click();
    // The status line appears when the export is done; the file is not read before that.
    ASSERT_TRUE(settle([&] { return model->status().has_value(); }));
    ASSERT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(computer.dialogs->requests[0].title, QStringLiteral("Export tracked time"));
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 3 sessions."));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray csv = file.readAll();
    // "Reading room" comes from a session the query left out, "Open day" from one that the range
    // leaves out too.
    EXPECT_TRUE(csv.contains("Reading room"));
    EXPECT_TRUE(csv.contains("Open day"));
}

TEST_F(SearchScreenTest, OlderMatchesOfferASearchOverAllTimeUntilItRuns) {
    // One match inside the three months and one 200 days back, so the first search finds one and
    // the older check the other.
    work(kFacade, 1, 1);
    work(kFacade, 200, 1);
    type(QStringLiteral("facade"));
    ASSERT_TRUE(settle([&] { return view->hasOlder(); }));
    VirtualTime::drain();
    ASSERT_TRUE(shows("olderRow"));
    EXPECT_EQ(text("olderMatches"),
              QStringLiteral("Showing the last 3 months. There is more before that."));

    part<QAbstractButton>("searchAllTimeButton")->click();
    EXPECT_EQ(model->searchRange(), SearchRange::all);
    // The clock is not advanced here, so the new search is still in its pause when the offer has
    // to be gone.
    ASSERT_TRUE(settle([&] { return !view->hasOlder(); }));
    EXPECT_FALSE(shows("olderRow")) << "gone before the search over all time has run";
    settleSearch();
    // With the range at all time, the session from 200 days ago joins the one from yesterday.
    EXPECT_EQ(model->searchResults().size(), 2);
    EXPECT_FALSE(shows("olderRow"));
}

TEST_F(SearchScreenTest, NoOlderLineWhenTheRangeHoldsEveryMatch) {
    work(kFacade, 1, 1);
    work(kFacade, 200, 1);
    // 200 days fit into a year, so both matches are in range and nothing is left before it.
    model->setSearchRange(SearchRange::year);
    type(QStringLiteral("facade"));
    // There is no event to wait for when nothing is to appear, so pending work is run out before
    // looking.
    VirtualTime::drain();
    EXPECT_FALSE(view->hasOlder());
    EXPECT_FALSE(shows("olderRow"));
}

} // namespace
} // namespace vok

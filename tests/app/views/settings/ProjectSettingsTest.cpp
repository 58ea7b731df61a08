/*
 * Tests the project list at three levels: the plain ProjectListing rules for filters, sorts,
 * counts and wording, the settings screen that shows such a list over a real model, and the sheet
 * that adds a project. The listing tests hand over projects and usage themselves and read back the
 * answers. The screen tests change the model and then wait for the workers, because usage is
 * counted off the main thread. The sheet tests fill in fields and collect what the add callback
 * receives; the last test goes the whole way from the screen's button to the store.
 */
#include "../panel/PickerHarness.h"
#include "Settle.h"

#include "AdministrationRegistry.h"
#include "app/views/components/ClientSuggestions.h"
#include "app/views/components/ProjectEditor.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/TextLines.h"
#include "app/views/settings/NewProjectSheet.h"
#include "app/views/settings/ProjectRow.h"
#include "app/views/settings/ProjectSettings.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace vok;
using namespace vok::testing;

namespace {

using Filter = ProjectListing::Filter;
using Sort = ProjectListing::Sort;

// Both times are the same for every project, so no order in a test can come from them.
Project projectOf(const QString& serial, const QString& name, const QString& client = {},
                  bool isActive = true) {
    return {.serial = serial,
            .name = name,
            .clientName = client,
            .isActive = isActive,
            .updatedAt = kWednesdayMorning,
            .createdAt = kWednesdayMorning};
}

// The total is in seconds: 5400 reads "1h 30m" further down. Leaving out the last time describes
// sessions that were counted without saying when.
ProjectUsage used(qint64 sessions, double total, std::optional<Instant> last = std::nullopt) {
    return {.sessions = sessions, .total = total, .lastTracked = last};
}

// Turns projects into something short to compare. An unnumbered project has a serial starting with
// "LOCAL:" and becomes "-", so a test need not know the rest; two of them in one list could not be
// told apart.
QStringList serials(const QList<Project>& projects) {
    QStringList result;
    for (const Project& project : projects)
        result.append(project.serial.startsWith(u"LOCAL:") ? QStringLiteral("-") : project.serial);
    return result;
}

// --- The listing: filters, counts, sorts, texts ---

TEST(ProjectListing, CountsAndSummariesFollowTheProjectsAndTheirUsage) {
    struct Case {
        const char* what;
        QList<Project> projects;
        // Keyed by serial. A project without an entry counts as never used, just like one whose
        // entry has 0 sessions.
        QHash<QString, ProjectUsage> usage;
        QString summary;
        // A title carries its count after two spaces, and no count at all when it is zero.
        QStringList segments; // active, archived, never used
    };
    // The counts overlap: an archived project without sessions adds to both "archived" and "never
    // used". Two projects can therefore give 1 active, 1 archived and 1 never used.
    const Case cases[] = {
        {"nothing", {}, {}, "0 active projects", {"Active", "Archived", "Never used"}},
        {"one active never tracked",
         {projectOf("P1", "Roof")},
         {},
         "1 active project · 1 never used",
         {"Active  1", "Archived", "Never used  1"}},
        {"an entry counting no sessions is never used",
         {projectOf("P1", "Roof")},
         {{"P1", used(0, 0)}},
         "1 active project · 1 never used",
         {"Active  1", "Archived", "Never used  1"}},
        {"archived and never tracked counts twice",
         {projectOf("P1", "Roof"), projectOf("P2", "Door", {}, false)},
         {{"P1", used(2, 7200, kWednesdayMorning)}},
         "1 active project · 1 archived · 1 never used",
         {"Active  1", "Archived  1", "Never used  1"}},
        {"all used",
         {projectOf("P1", "Roof"), projectOf("P2", "Door")},
         {{"P1", used(1, 60)}, {"P2", used(3, 60)}},
         "2 active projects",
         {"Active  2", "Archived", "Never used"}},
    };
    for (const Case& c : cases) {
        ProjectListing listing;
        listing.setProjects(c.projects);
        listing.setUsage(c.usage);
        EXPECT_EQ(listing.summary(), c.summary) << c.what;
        QStringList segments;
        // The expected titles rely on the order of ProjectListing::filters: active, archived,
        // never used.
        for (Filter filter : ProjectListing::filters)
            segments.append(listing.segmentTitle(filter));
        EXPECT_EQ(segments, c.segments) << c.what;
    }
}

TEST(ProjectListing, FiltersAndSearchNarrowTheListWhileTheCountsStay) {
    ProjectListing listing;
    listing.setProjects({projectOf("P1", "Façade", "Acme"), projectOf("P2", "Door", "Bolt"),
                         projectOf("P3", "Old roof", "Acme", false)});
    // Only P1 has been used, which leaves P2 and the archived P3 for the unused filter.
    listing.setUsage({{"P1", used(1, 60, kWednesdayMorning)}});
    struct Case {
        Filter filter;
        QString search;
        QStringList shown;
    };
    const Case cases[] = {
        {Filter::active, {}, {"P1", "P2"}},     {Filter::archived, {}, {"P3"}},
        {Filter::unused, {}, {"P2", "P3"}},     // archived ones included
        {Filter::active, "facade", {"P1"}},     // accents and case ignored
        {Filter::active, "  \t", {"P1", "P2"}}, // blanks filter nothing
        {Filter::unused, "acme", {"P3"}},       {Filter::active, "p2", {"P2"}}, // the number
        {Filter::active, "zebra", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serials(listing.shown(c.filter, Sort::number, c.search)), c.shown)
            << int(c.filter) << " " << c.search.toStdString();
    // The last search found nothing, yet the title still counts both active projects: counts come
    // from the projects, not from the rows shown.
    EXPECT_EQ(listing.segmentTitle(Filter::active), QStringLiteral("Active  2"));
}

// One listing through a session of typing on, erasing, switching filter and sort, and new
// figures and projects arriving: every answer and count is the one of that moment, also when
// the picker's index it was handed is stale or partial.
TEST(ProjectListing, AnswersFollowEachKeystrokeAndChangeInASession) {
    // P4 matches "roo" only through its client, "Roofs Ltd". Once that client becomes "Acme" it
    // has to drop out, which shows that the search reads the current client.
    QList<Project> projects{projectOf("P1", "Roof", "Acme"), projectOf("P2", "Roofing", "Bolt"),
                            projectOf("P3", "Old roof", "Acme", false),
                            projectOf("P4", "Door", "Roofs Ltd")};
    // Only P2 starts with a session, so P1, P3 and P4 make the "Never used  3" of the first steps.
    QHash<QString, ProjectUsage> usage{{"P2", used(1, 60, kWednesdayMorning)}};
    // Applied just before the query of its own step, and in force for the steps that follow.
    enum class Change { none, roofTracked, doorMovesToAcme };
    struct Step {
        Change change;
        Filter filter;
        Sort sort;
        QString search;
        QStringList shown;
        QString neverTitle;
    };
    // The steps run in order on one listing, so each one also tests what the last left behind.
    // "roofi" shows only P2, and "oor" after it must show P4: narrowing the previous answer
    // further would find nothing. "roof\t" equals "roof", because the blank at its end is ignored.
    const Step steps[] = {
        {Change::none, Filter::active, Sort::number, "r", {"P1", "P2", "P4"}, "Never used  3"},
        {Change::none, Filter::active, Sort::number, "ro", {"P1", "P2", "P4"}, "Never used  3"},
        {Change::none, Filter::active, Sort::number, "roofi", {"P2"}, "Never used  3"},
        {Change::none, Filter::active, Sort::number, "oor", {"P4"}, "Never used  3"},
        {Change::none, Filter::active, Sort::number, "roo", {"P1", "P2", "P4"}, "Never used  3"},
        {Change::none, Filter::unused, Sort::number, "roo", {"P1", "P3", "P4"}, "Never used  3"},
        {Change::none, Filter::unused, Sort::number, "roof\t", {"P1", "P3", "P4"}, "Never used  3"},
        {Change::roofTracked, Filter::unused, Sort::number, "roof", {"P3", "P4"}, "Never used  2"},
        {Change::none, Filter::unused, Sort::name, "roof", {"P4", "P3"}, "Never used  2"},
        {Change::doorMovesToAcme, Filter::unused, Sort::name, "roof", {"P3"}, "Never used  2"},
        {Change::none, Filter::active, Sort::name, "", {"P4", "P1", "P2"}, "Never used  2"},
    };
    // Out of date in three ways: P1 has another name, P3 is absent and the order differs. P1 must
    // still be found as "Roof" and never be missed because the index says "Quay".
    const QList<Project> stale{projectOf("P1", "Quay", "Acme"),
                               projectOf("P4", "Door", "Roofs Ltd"),
                               projectOf("P2", "Roofing", "Bolt")};
    // No index, a matching one, the stale one, and a partial one that knows only P3 and P4. The
    // expected rows are the same for all four, so an index may save work but not change an answer.
    const QList<QList<Project>> indexed{{}, projects, stale, projects.mid(2)};
    for (const QList<Project>& folded : indexed) {
        // A fresh copy for each index, since one step edits a client in it and the next round must
        // start from the original.
        QList<Project> now = projects;
        ProjectListing listing;
        listing.setProjects(now, ProjectIndex(folded));
        listing.setUsage(usage);
        for (const Step& step : steps) {
            if (step.change == Change::roofTracked) {
                // The full map is handed over again with P1 added, not just the new figure, so P2
                // keeps its session.
                QHash<QString, ProjectUsage> more = usage;
                more.insert("P1", used(1, 60, kWednesdayMorning));
                listing.setUsage(more);
            } else if (step.change == Change::doorMovesToAcme) {
                // Position 3 is P4, the door.
                now[3].clientName = QStringLiteral("Acme");
                // The index stays as it was, so from here on even the one that matched at first
                // holds an old client for P4.
                listing.setProjects(now, ProjectIndex(folded));
            }
            const std::string what =
                QStringLiteral("%1 indexed, %2").arg(folded.size()).arg(step.search).toStdString();
            EXPECT_EQ(serials(listing.shown(step.filter, step.sort, step.search)), step.shown)
                << what;
            EXPECT_EQ(listing.segmentTitle(Filter::unused), step.neverTitle) << what;
            // The widest number is found in two ways, from the rows and from the projects, and
            // both must name the same project or neither.
            EXPECT_EQ(
                listing.widestNumberOf(listing.shownRows(step.filter, step.sort, step.search)),
                ProjectListing::widestNumber(listing.shown(step.filter, step.sort, step.search)))
                << what;
        }
    }
}

TEST(ProjectListing, EachSortOrdersAsItsRuleSays) {
    const Instant day = 86400;
    ProjectListing listing;
    // Model order matters for ties.
    listing.setProjects({
        projectOf("P10", "beta", "Acme"),
        projectOf("P2", "Alpha", "acme"),
        projectOf("P1", "gamma", "Bolt"),
        projectOf(QStringLiteral("LOCAL:1"), "delta", "Acme"),
        projectOf("P3", "Epsilon", ""),
    });
    // P10 and P1 tie on purpose in both time and total, so both sorts fall back to the name:
    // "beta" before "gamma". The other two have no entry and come last, "delta" before "Epsilon".
    listing.setUsage({
        {"P10", used(2, 600, kWednesdayMorning - day)},
        {"P2", used(1, 3600, kWednesdayMorning)},
        {"P1", used(1, 600, kWednesdayMorning - day)},
    });
    struct Case {
        Sort sort;
        QStringList order;
    };
    // Clients are compared exactly: "Acme" and "acme" are two clients, so P2 stands after both
    // "Acme" projects although "Alpha" would lead them by name. Names ignore case, or "Epsilon"
    // would come before "beta". By number P10 follows P3, because 10 is more than 3, where
    // comparing text would put it before P2.
    const Case cases[] = {
        // Latest first; equal times by name; never tracked last, by name.
        {Sort::recent, {"P2", "P10", "P1", "-", "P3"}},
        // Most first; equal totals by name; nothing tracked counts 0, by name.
        {Sort::mostTracked, {"P2", "P10", "P1", "-", "P3"}},
        // Unnumbered first, then digits by value.
        {Sort::number, {"-", "P1", "P2", "P3", "P10"}},
        // Empty client first; exactly equal clients by name.
        {Sort::client, {"P3", "P10", "-", "P2", "P1"}},
        {Sort::name, {"P2", "P10", "-", "P3", "P1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serials(listing.shown(Filter::active, c.sort, {})), c.order) << int(c.sort);
}

// A search of two spaces filters nothing in the listing, but here it still counts as a search, and
// the title quotes both spaces.
TEST(ProjectListing, EmptyStatesDecideOnTheSearchAsTyped) {
    struct Case {
        Filter filter;
        QString search;
        // The fourth part is empty whenever something was typed, and set for each filter
        // otherwise.
        ProjectListing::Empty empty;
    };
    const QString searchDetail = QStringLiteral(
        "Search looks at the number, the client and the project name, and ignores accents.");
    // Typed text goes before the filter: archived and active give the same "Nothing matches"
    // answer, and the filter's own wording appears only with an empty search.
    const Case cases[] = {
        {Filter::active,
         {},
         {"folder", "No projects yet", "Add one here, or let the studio folder bring them in.",
          "status-start"}},
        {Filter::archived,
         {},
         {"folder", "Nothing archived",
          "Archiving puts a finished job out of the picker without losing its hours.",
          "status-home"}},
        {Filter::unused, {}, {"folder", "Every project has been used", {}, "status-solid"}},
        {Filter::archived, "  ", {"magnifyingglass", "Nothing matches “  ”", searchDetail, {}}},
        {Filter::active, "roof", {"magnifyingglass", "Nothing matches “roof”", searchDetail, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectListing::emptyState(c.filter, c.search), c.empty)
            << c.empty.title.toStdString();
}

TEST(ProjectListing, TheWidestNumberIsTheFirstOfTheLongestLabels) {
    // An empty list has no widest number, so a caller must be ready for nothing.
    EXPECT_EQ(ProjectListing::widestNumber({}), std::nullopt);
    const QList<Project> shown{projectOf("P1", "a"), projectOf("P2026001", "b"),
                               projectOf("P2026002", "c"), projectOf("LOCAL:x", "d")};
    // "no number" is nine characters: longer than the eight of "P2026001".
    EXPECT_EQ(ProjectListing::widestNumber(shown)->name, QStringLiteral("d"));
    // Without the unnumbered project two labels of eight characters tie, and the first of them
    // wins: "b", not "c".
    EXPECT_EQ(ProjectListing::widestNumber(shown.mid(0, 3))->name, QStringLiteral("b"));
}

TEST(ProjectListing, TheDeleteMessageCountsTheSessionsThatStay) {
    ProjectListing listing;
    // One session and several, to pin the singular and the plural. 5400 seconds read "1h 30m", and
    // 7200 read "2h" without any minutes.
    listing.setUsage({{"P1", used(1, 5400)}, {"P2", used(3, 7200)}});
    // P0 has no usage entry, so the message speaks of nothing tracked instead of counting 0
    // sessions.
    EXPECT_EQ(listing.deleteMessage(projectOf("P0", "x")),
              QStringLiteral("Nothing has ever been tracked against it. It is removed from your "
                             "picker only. Anyone else who has it keeps it."));
    EXPECT_TRUE(listing.deleteMessage(projectOf("P1", "x"))
                    .startsWith(QStringLiteral("1 session (1h 30m) stay in your history")));
    EXPECT_TRUE(listing.deleteMessage(projectOf("P2", "x"))
                    .startsWith(QStringLiteral("3 sessions (2h) stay in your history and in any "
                                               "timesheet already uploaded.")));
    EXPECT_TRUE(listing.deleteMessage(projectOf("P2", "x"))
                    .endsWith(QStringLiteral("archive it instead.")));
}

TEST(ProjectListing, LastTrackedCountsCalendarDays) {
    const Calendar calendar = Calendar::current();
    // Ten past midnight, so that a moment 20 minutes ago already falls on the day before. Counting
    // in blocks of 24 hours would call it today.
    const Instant now = localTime(2026, 3, 4, 0, 10);
    struct Case {
        const char* what;
        std::optional<Instant> last;
        QString text; // empty: a date
    };
    // The 13-day case lies only 12 days and 11 minutes back, from 23:59 to 00:10, but 13 calendar
    // days. Rounding down the elapsed time would give "12 days ago".
    const Case cases[] = {
        {"never", std::nullopt, QStringLiteral("")},
        {"earlier today", localTime(2026, 3, 4, 0, 5), QStringLiteral("today")},
        {"20 minutes ago, before midnight", localTime(2026, 3, 3, 23, 50),
         QStringLiteral("yesterday")},
        {"2 days", localTime(2026, 3, 2, 9), QStringLiteral("2 days ago")},
        {"13 days", localTime(2026, 2, 19, 23, 59), QStringLiteral("13 days ago")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectListing::lastTrackedText(c.last, now, calendar), c.text) << c.what;
    // From 14 days on, and for a day after today, the date itself.
    for (Instant last : {localTime(2026, 2, 18, 12), localTime(2026, 3, 5, 9)}) {
        const QString text = ProjectListing::lastTrackedText(last, now, calendar);
        EXPECT_TRUE(text.contains(QStringLiteral("2026"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("ago"))) << text.toStdString();
    }
}

TEST(ProjectListing, SessionsThatCouldNotBeCountedAreNotCalledNeverUsed) {
    ProjectListing listing;
    listing.setProjects({projectOf("P1", "Roof"), projectOf("P2", "Door", {}, false)});
    // A third state beside used and never used: without it, a failed count would make each project
    // look as if nothing had been tracked against it.
    listing.setUsageNotCounted();
    EXPECT_EQ(listing.summary(),
              QStringLiteral("1 active project · 1 archived · sessions not counted"));
    EXPECT_EQ(listing.segmentTitle(Filter::unused), QStringLiteral("Never used"));
    // Neither project has usage, yet the filter stays empty, because nobody knows whether they
    // were used.
    EXPECT_TRUE(listing.shown(Filter::unused, Sort::name, {}).isEmpty());
    const Project roof = projectOf("P1", "Roof");
    EXPECT_EQ(ProjectRow::usageText(listing.usageOf(roof), kWednesdayMorning).first,
              QStringLiteral("not counted"));
    // Claiming that nothing was tracked would be wrong here, and this text is what someone reads
    // before deleting.
    EXPECT_FALSE(listing.deleteMessage(roof).startsWith(QStringLiteral("Nothing has ever")));

    // A count that succeeds later ends the state: P1 has a session, so only the archived P2 is
    // never used.
    listing.setUsage({{"P1", used(1, 60)}});
    EXPECT_EQ(listing.summary(), QStringLiteral("1 active project · 1 archived · 1 never used"));
}

TEST(ProjectRow, TheUsageColumnShowsHoursAndWhenOrNeverUsed) {
    // An entry with zero sessions says "never used" instead of showing zero hours.
    const auto never = ProjectRow::usageText(used(0, 0), kWednesdayMorning);
    EXPECT_TRUE(never.isNever);
    EXPECT_EQ(never.first, QStringLiteral("never used"));
    // One minute before now and on the same day, which gives "today" beside the hours.
    const auto today =
        ProjectRow::usageText(used(2, 5400, kWednesdayMorning - 60), kWednesdayMorning);
    EXPECT_FALSE(today.isNever);
    EXPECT_EQ(today.first, QStringLiteral("1h 30m"));
    EXPECT_EQ(today.second, QStringLiteral("today"));
}

// --- The screen with a real model ---

class ProjectSettingsTest : public PickerFixture {
protected:
    // Returns only after the usage has arrived; before that, the counts and the order by last use
    // would not be final. Projects added earlier are therefore in the first rows a test sees.
    std::unique_ptr<ProjectSettings> showScreen() {
        auto screen = std::make_unique<ProjectSettings>(*model);
        screen->resize(965, 760);
        screen->show();
        settleScreen();
        return screen;
    }
    // The usage is counted on a worker.
    static void settleScreen() { EXPECT_TRUE(vok::testing::settleWorkersAndResults()); }
    static QStringList segmentTexts(const ProjectSettings& screen) {
        QStringList texts;
        // The buttons are named by position: 0 active, 1 archived, 2 never used. The temporary
        // byte array lives until the whole statement ends, so the pointer to its characters is
        // good during the lookup.
        for (int i = 0; i < 3; ++i)
            texts.append(childNamed<QToolButton>(
                             screen, QStringLiteral("filter-%1").arg(i).toLatin1().constData())
                             ->text());
        return texts;
    }
    // In coordinates of the viewport, which is where clicks are sent and pictures are taken. The
    // row is its position in the current filter and sort, not in the model's own order.
    static QRect rowRect(const ProjectSettings& screen, int row) {
        auto* list = childNamed<QListView>(screen, "projectList");
        return list->visualRect(list->model()->index(row, 0));
    }
    // Opens a row's actions menu as a click on its button does and picks an item.
    static void pickAction(ProjectSettings& screen, int row, const QString& item) {
        auto* list = childNamed<QListView>(screen, "projectList");
        // The click goes to the viewport, at the spot ProjectRow gives for the button within the
        // row's rectangle.
        const QPoint button = ProjectRow::actionsRect(rowRect(screen, row)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button);
        // The click has to return with the menu still open. A menu run with exec() would block in
        // the line above, and this lookup would never be reached.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* chosen = nullptr;
        // Collected only so that a failure can name the items the menu did offer.
        QStringList items;
        for (QAction* action : menu->actions()) {
            items.append(action->text());
            if (action->text() == item)
                chosen = action;
        }
        ASSERT_NE(chosen, nullptr) << items.join(u'|').toStdString();
        // Triggering an action from code does not close its menu, so that is done separately.
        chosen->trigger();
        menu->close();
    }
};

TEST_F(ProjectSettingsTest, ListsTheModelsProjectsWithTheirFiguresAndTitles) {
    const Project roof = project("P1", "Roof", "Acme");
    const Project door = project("P2", "Door");
    addProjects(*model, {roof, door, project("P3", "Gate", "Bolt", false)});
    // Only the roof gets a session, half an hour long. The door and the archived gate are the two
    // never used.
    saveSession(*model, roof, kWednesdayMorning - 3600, 1800);

    auto screen = showScreen();
    EXPECT_EQ(screen->subtitle(), QStringLiteral("2 active projects · 1 archived · 2 never used"));
    EXPECT_EQ(segmentTexts(*screen), QStringList({"Active  2", "Archived  1", "Never used  2"}));
    // Last tracked first, the never used after it.
    EXPECT_EQ(serials(screen->shown()), QStringList({"P1", "P2"}));

    // The search narrows the list; the counts stay.
    QTest::keyClicks(childNamed(*screen, "searchField"), QStringLiteral("zzz"));
    EXPECT_TRUE(screen->shown().isEmpty());
    EXPECT_EQ(segmentTexts(*screen), QStringList({"Active  2", "Archived  1", "Never used  2"}));
    auto* note = childNamed<EmptyNote>(*screen, "emptyNote");
    EXPECT_TRUE(note->isVisible());
    EXPECT_NE(note->findChild<QLabel*>(), nullptr);
    // The note holds several labels, so its title is searched for by text and not by position.
    bool saysNothingMatches = false;
    for (QLabel* label : note->findChildren<QLabel*>())
        saysNothingMatches |= label->text() == QStringLiteral("Nothing matches “zzz”");
    EXPECT_TRUE(saysNothingMatches);
    // The note takes the place of the list; the two are not shown together.
    EXPECT_FALSE(childNamed<QListView>(*screen, "projectList")->isVisible());

    // The search is cleared first, or "zzz" would hide the archived gate as well.
    childNamed(*screen, "searchField")->clear();
    childNamed<QToolButton>(*screen, "filter-1")->click();
    EXPECT_EQ(screen->filter(), Filter::archived);
    EXPECT_EQ(serials(screen->shown()), QStringList({"P3"}));
}

// The keyboard's current row is ringed as History's and Search's are, and Return opens its
// editor as a double click does (which still opens one, not two).
// The sort picker says it opens a menu with a whole chevron beside its words, never with a
// mark cut into its corner: the corner is a bare button's, whether its words show or only its
// symbol.
TEST_F(ProjectSettingsTest, TheSortPickersChevronStandsWholeBesideItsWords) {
    auto screen = showScreen();
    auto* sort = childNamed<QToolButton>(*screen, "sortMenu");
    ASSERT_NE(sort->menu(), nullptr);
    // Both looks are tried, because a button that shows only its icon could take another path in
    // the style.
    for (const Qt::ToolButtonStyle look : {Qt::ToolButtonTextBesideIcon, Qt::ToolButtonIconOnly}) {
        SCOPED_TRACE(int(look));
        sort->setToolButtonStyle(look);
        sort->resize(sort->sizeHint());
        // A button without menu, text or icon, of the same size and under the same parent, gives
        // the plain face to compare with. What differs from it was drawn by the sort button.
        QToolButton bare(sort->parentWidget());
        bare.resize(sort->size());
        const QImage shown = sort->grab().toImage();
        const QImage face = bare.grab().toImage();
        const int w = shown.width();
        const int h = shown.height();
        // Where the style would cut its arrow into the corner.
        const QRect corner(w - 7, h - 8, 4, 5);
        // Equal to the plain face means that nothing was drawn there.
        EXPECT_EQ(shown.copy(corner), face.copy(corner));
        // The chevron: between the words and the padding, at mid-height.
        const QRect chevron(w - 18, h / 2 - 3, 11, 7);
        EXPECT_NE(shown.copy(chevron), face.copy(chevron));
    }
}

TEST_F(ProjectSettingsTest, ReturnOpensTheCurrentRowsEditorAndTheRowIsRinged) {
    addProjects(*model, {project("P1", "Roof", "Acme"), project("P2", "Door")});
    auto screen = showScreen();
    auto* list = childNamed<QListView>(*screen, "projectList");
    // Counted anew at each call, and through all levels below the screen, so it does not matter
    // which widget owns the editor.
    const auto editors = [&] { return screen->findChildren<ProjectEditor*>().size(); };
    list->setFocus();
    // The arrow key gives the list a current row, without which there would be neither a ring nor
    // a row for Return.
    QTest::keyClick(list, Qt::Key_Down);
    ASSERT_TRUE(list->currentIndex().isValid());
    const int row = list->currentIndex().row();
    // Compared with the same row without focus below. The test proves that focus changes the
    // picture, without fixing what the ring looks like.
    const QImage ringed = list->viewport()->grab(rowRect(*screen, row)).toImage();
    list->clearFocus();
    EXPECT_NE(list->viewport()->grab(rowRect(*screen, row)).toImage(), ringed);

    // Focus was taken away for the comparison and has to return before Return is pressed.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    VirtualTime::drain();
    ASSERT_EQ(editors(), 1);
    // Removed at once, so the count for the double click starts from zero again.
    qDeleteAll(screen->findChildren<ProjectEditor*>());
    // A double click as the window system sends it: a press, then the double click.
    const QPoint middle = rowRect(*screen, 0).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, middle);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, middle);
    VirtualTime::drain();
    // Several mouse events arrive for one double click, and only a single editor may come of them.
    EXPECT_EQ(editors(), 1);
    qDeleteAll(screen->findChildren<ProjectEditor*>());
}

// The list is rebuilt only when the rows change: where the reader has scrolled to stays.
TEST_F(ProjectSettingsTest, AKeystrokeThatKeepsTheRowsLeavesTheListAsItIs) {
    addProjects(*model, numbered(40, QStringLiteral("Roof")));
    auto screen = showScreen();
    auto* list = childNamed<QListView>(*screen, "projectList");
    // Forty rows are needed here: a scroll bar limits the value to its range, and with few rows it
    // would stop short of 300.
    list->verticalScrollBar()->setValue(300);
    // Set up after the first fill, so it counts only the rebuilds that the typing causes.
    QSignalSpy rebuilt(list->model(), &QAbstractItemModel::modelReset);

    // Every project is named after "Roof", so "r", "ro" and "roo" each leave all forty rows as
    // they were.
    QTest::keyClicks(childNamed(*screen, "searchField"), QStringLiteral("roo"));
    EXPECT_EQ(rebuilt.count(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 300);

    QTest::keyClicks(childNamed(*screen, "searchField"), QStringLiteral("f 01"));
    EXPECT_EQ(serials(screen->shown()), QStringList({"P010", "P011", "P012", "P013", "P014", "P015",
                                                     "P016", "P017", "P018", "P019"}));
    // Four keys were typed but only one changes the rows: "roof", "roof " and "roof 0" still match
    // all forty, and "roof 01" leaves ten.
    EXPECT_EQ(rebuilt.count(), 1);
}

TEST_F(ProjectSettingsTest, ArchivingAndPuttingBackGoThroughTheModelAndReload) {
    addProjects(*model, {project("P1", "Roof"), project("P2", "Door")});
    auto screen = showScreen();
    // By name the door comes before the roof, which makes P1 row 1. The row numbers given to
    // pickAction() rest on this sort.
    screen->setSort(Sort::name);
    ASSERT_EQ(serials(screen->shown()), QStringList({"P2", "P1"}));

    pickAction(*screen, 1, QStringLiteral("Archive"));
    // The change goes through the model and the list is read again, so the rows are right only
    // after settling.
    settleScreen();
    EXPECT_FALSE(model->store()->project(QStringLiteral("P1"))->isActive);
    EXPECT_EQ(serials(screen->shown()), QStringList({"P2"}));
    // Archiving does not take a project out of the never used: the count stays at 2 with only one
    // active.
    EXPECT_EQ(screen->subtitle(), QStringLiteral("1 active project · 1 archived · 2 never used"));

    screen->setFilter(Filter::archived);
    // P1 is the only archived project, so it is row 0 under this filter.
    pickAction(*screen, 0, QStringLiteral("Put back in the picker"));
    settleScreen();
    EXPECT_TRUE(model->store()->project(QStringLiteral("P1"))->isActive);
    // The filter is still on archived, and the project has just left it.
    EXPECT_TRUE(screen->shown().isEmpty());
}

TEST_F(ProjectSettingsTest, DeletingAsksFirstAndOnlyTheConfirmationDeletes) {
    const Project roof = project("P1", "Roof");
    addProjects(*model, {roof});
    saveSession(*model, roof, kWednesdayMorning - 7200, 3600);
    auto screen = showScreen();

    // Cancel comes first and must leave the project in place, or the second round would find no
    // row to open a menu on.
    for (const char* button : {"cancelButton", "deleteButton"}) {
        pickAction(*screen, 0, QStringLiteral("Delete…"));
        QMessageBox* box = nullptr;
        // A box that was answered may still be a child of the screen, so the visible one is taken
        // and not the first by that name.
        for (auto* shown : screen->findChildren<QMessageBox*>(QStringLiteral("deleteConfirmation")))
            if (shown->isVisible())
                box = shown;
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Delete Roof?"));
        EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("1 session (1h) stay")));
        // Checked while the box is still open: asking alone deletes nothing.
        EXPECT_TRUE(model->store()->project(QStringLiteral("P1")).has_value());
        childNamed<QPushButton>(*box, button)->click();
        settleScreen();
    }
    EXPECT_FALSE(model->store()->project(QStringLiteral("P1")).has_value());
    EXPECT_TRUE(screen->shown().isEmpty());
    // Its session stays.
    EXPECT_EQ(model->store()->recentEntries(10).size(), 1);
}

TEST_F(ProjectSettingsTest, TheTrackersProjectsChangingReloadsTheList) {
    auto screen = showScreen();
    EXPECT_EQ(screen->subtitle(), QStringLiteral("0 active projects"));
    // Added behind the back of the open screen, which must pick up the change by itself.
    addProjects(*model, {project("P9", "Arrived from the studio")});
    settleScreen();
    EXPECT_EQ(serials(screen->shown()), QStringList({"P9"}));
}

// Projects that cannot be read are never shown as none: the rows read before stay, under the
// reason, and with none read there is the reason alone.
TEST_F(ProjectSettingsTest, ARereadThatFailsKeepsTheRowsUnderTheReason) {
    addProjects(*model, {project("P1", "Roof", "Acme"), project("P2", "Door")});
    auto screen = showScreen();
    const QStringList shown = serials(screen->shown());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_FALSE(childNamed<QWidget>(*screen, "readError")->isVisible());

    // Broken only after the first read succeeded, so there are rows to keep. From here on the
    // projects can no longer be read.
    breakTable(*model->store(), QStringLiteral("projects"));
    run(model->reloadAllProjects());
    settleScreen();
    EXPECT_EQ(serials(screen->shown()), shown);
    auto* reason = childNamed<NoteLine>(*screen, "readError");
    EXPECT_TRUE(reason->isVisible());
    // Only the beginning is pinned; what follows the colon is the reason of the failure, whose
    // wording does not matter here.
    EXPECT_THAT(reason->text().toStdString(),
                ::testing::StartsWith("Could not read the projects: "));
}

TEST_F(ProjectSettingsTest, ProjectsNeverReadShowTheReasonAndNotAnEmptyList) {
    addProjects(*model, {project("P1", "Roof", "Acme")});
    // Broken before the screen exists, so no earlier rows can be kept.
    breakTable(*model->store(), QStringLiteral("projects"));
    auto screen = showScreen();
    auto* note = childNamed<EmptyNote>(*screen, "emptyNote");
    EXPECT_TRUE(note->isVisible());
    QStringList texts;
    for (QLabel* label : note->findChildren<QLabel*>())
        texts.append(label->text());
    EXPECT_TRUE(texts.contains(QStringLiteral("Could not read the projects")))
        << texts.join(u'|').toStdString();
    // "No projects yet" would tell the reader that there are none, although P1 was added and just
    // cannot be read.
    EXPECT_FALSE(texts.contains(QStringLiteral("No projects yet")));
    // The reason already fills the empty note, so the line above the list must not repeat it.
    EXPECT_FALSE(childNamed<QWidget>(*screen, "readError")->isVisible());
}

// --- The new project sheet ---

class NewProjectSheetTest : public PickerFixture {
protected:
    // One entry for each call of the sheet's callback, with the texts exactly as the sheet passed
    // them.
    struct Added {
        QString number, client, name;
    };
    // Makes the sheet without showing it, so a test can type something before the suggested number
    // arrives. openSheet() is the usual way in.
    std::unique_ptr<NewProjectSheet> makeSheet() {
        // The callback only records. The sheet's own behaviour is tested without the model gaining
        // a project.
        return std::make_unique<NewProjectSheet>(
            *model, [this](const QString& number, const QString& client, const QString& name) {
                added.push_back({number, client, name});
            });
    }
    std::unique_ptr<NewProjectSheet> openSheet() {
        auto sheet = makeSheet();
        sheet->show();
        // Lets the number that is suggested on opening arrive before the test looks at the field.
        VirtualTime::drain();
        return sheet;
    }
    std::vector<Added> added;
};

TEST_F(NewProjectSheetTest, SaysWhatIsMissingAndAddsOnlyWhenComplete) {
    struct Case {
        QString number, client, name;
        QString missing; // empty: complete
    };
    // The line names the missing parts in the order number, client, name. A space and a tab count
    // as missing, while text with outer spaces counts as given.
    const Case cases[] = {
        {{}, {}, {}, "Still needed: number, client, name."},
        {" \t", "Acme", {}, "Still needed: number, name."},
        {"P1", {}, "Roof", "Still needed: client."},
        {" P1 ", " Acme", "Roof ", {}},
    };
    // One sheet serves all cases. Each sets all three fields, so nothing of the case before stays
    // behind.
    auto sheet = openSheet();
    for (const Case& c : cases) {
        childNamed(*sheet, "numberField")->setText(c.number);
        childNamed(*sheet, "clientField")->setText(c.client);
        childNamed(*sheet, "nameField")->setText(c.name);
        VirtualTime::drain();
        EXPECT_EQ(childNamed<QLabel>(*sheet, "missingLine")->text(), c.missing);
        EXPECT_EQ(childNamed<QPushButton>(*sheet, "addButton")->isEnabled(), c.missing.isEmpty());
    }
    // Return with a complete form adds the texts as typed and closes.
    QTest::keyClick(childNamed(*sheet, "nameField"), Qt::Key_Return);
    // The form still holds the last case, so the complete one has to stay at the end of the list.
    // The outer spaces come through untouched: trimming is left to whoever receives the texts.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].number, QStringLiteral(" P1 "));
    EXPECT_EQ(added[0].client, QStringLiteral(" Acme"));
    EXPECT_EQ(added[0].name, QStringLiteral("Roof "));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(NewProjectSheetTest, ReturnAndEscapeOnAnIncompleteFormAddNothing) {
    auto sheet = openSheet();
    childNamed(*sheet, "numberField")->setText(QStringLiteral("P1"));
    // Return must not get round the disabled button: two fields are empty, so the sheet stays open
    // and nothing is added.
    QTest::keyClick(childNamed(*sheet, "numberField"), Qt::Key_Return);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(childNamed(*sheet, "numberField"), Qt::Key_Escape);
    EXPECT_TRUE(added.empty());
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(NewProjectSheetTest, ATakenNumberIsRefusedWithTheHoldersStoredNumber) {
    // The holder is archived, and its number counts as taken all the same.
    addProjects(*model, {project("PRJ-7", "Old roof", "Acme", false)});
    auto sheet = openSheet();
    childNamed(*sheet, "clientField")->setText(QStringLiteral("Bolt"));
    childNamed(*sheet, "nameField")->setText(QStringLiteral("Door"));
    // Outer blanks and case are ignored in the comparison, so "  prj-7 " meets "PRJ-7". The notice
    // then shows the number as stored, not as typed.
    childNamed(*sheet, "numberField")->setText(QStringLiteral("  prj-7 "));
    VirtualTime::drain();
    ASSERT_TRUE(sheet->taken());
    EXPECT_TRUE(childNamed<QWidget>(*sheet, "takenNotice")->isVisible());
    EXPECT_EQ(childNamed<QLabel>(*sheet, "noticeTitle")->text(),
              QStringLiteral("PRJ-7 already exists"));
    EXPECT_EQ(childNamed<QLabel>(*sheet, "noticeDetail")->text(),
              QStringLiteral("Acme · Old roof · archived"));
    // All three fields are filled, so nothing is reported missing. The taken number alone keeps
    // the button disabled.
    EXPECT_EQ(childNamed<QLabel>(*sheet, "missingLine")->text(), QString());
    EXPECT_FALSE(childNamed<QPushButton>(*sheet, "addButton")->isEnabled());

    // A free number has to undo all three effects: the holder, the notice and the disabled button.
    childNamed(*sheet, "numberField")->setText(QStringLiteral("PRJ-8"));
    VirtualTime::drain();
    EXPECT_FALSE(sheet->taken());
    EXPECT_FALSE(childNamed<QWidget>(*sheet, "takenNotice")->isVisible());
    EXPECT_TRUE(childNamed<QPushButton>(*sheet, "addButton")->isEnabled());
}

TEST_F(NewProjectSheetTest, TheSchemesNumberFillsOnlyAnEmptyField) {
    // The scheme continues from the numbers in use: after PRJ26001 it suggests PRJ26002.
    addProjects(*model, {project("PRJ26001", "Facade", "Acme")});
    useScheme(QStringLiteral("PRJ"));
    EXPECT_EQ(childNamed(*openSheet(), "numberField")->text(), QStringLiteral("PRJ26002"));

    // A number typed before the suggestion comes stays.
    auto sheet = makeSheet();
    // Typed before show(), so it stands in the field when the suggestion arrives and must not be
    // overwritten.
    childNamed(*sheet, "numberField")->setText(QStringLiteral("X-1"));
    sheet->show();
    VirtualTime::drain();
    EXPECT_EQ(childNamed(*sheet, "numberField")->text(), QStringLiteral("X-1"));

    // Open numbering suggests nothing.
    model->setAdministration(
        {.id = model->administration().id, .name = model->administration().name});
    // The administration now has only an id and a name, hence no scheme to take a number from.
    EXPECT_EQ(childNamed(*openSheet(), "numberField")->text(), QString());
}

TEST_F(NewProjectSheetTest, OffersKnownClientsAndPicksOne) {
    // Both clients begin with "ac", so at least one suggestion has to appear.
    addProjects(*model, {project("P1", "Roof", "Acme Studios"), project("P2", "Door", "Acorn")});
    auto sheet = openSheet();
    auto* suggestions = childNamed<QWidget>(*sheet, "clientSuggestions");
    EXPECT_FALSE(suggestions->isVisible());
    childNamed(*sheet, "clientField")->setText(QStringLiteral("ac"));
    EXPECT_TRUE(suggestions->isVisible());
    auto* chip = suggestions->findChild<ClientLabel*>();
    ASSERT_NE(chip, nullptr);
    // Copied before the click, since picking a client may take the suggestions away. Reading the
    // name from the chip also keeps the test free of which client is offered first.
    const QString name = chip->name();
    chip->click();
    EXPECT_EQ(childNamed(*sheet, "clientField")->text(), name);
}

// A number looked up on the studio folder answers late: the answer about a number the field
// no longer holds must not decide about the one it holds.
TEST_F(NewProjectSheetTest, ALateAnswerAboutAnEarlierNumberIsDropped) {
    QTemporaryDir studio;
    const QString studioId = QStringLiteral("studio-1");
    // The administrations are written to the defaults before the new model is made, because that
    // model starts from what it finds there.
    AdministrationRegistry::saveAdministrations(
        {Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")},
         Administration{.id = studioId, .name = QStringLiteral("Studio")}},
        *computer.defaults);
    AdministrationRegistry::setCurrentAdministration(studioId, *computer.defaults);
    {
        // The folder and syncing are set for the studio administration, so that a number unknown
        // here is worth asking the folder about.
        AppSettings settings(studioId, computer.defaults);
        settings.setMachineName(QStringLiteral("Here"));
        settings.setSharedFolderPath(studio.path());
        settings.setSharedSyncEnabled(true);
    }
    // Replaces the fixture's model, which was made before these settings and does not have the
    // studio administration open.
    model = computer.makeModel();
    addProjects(*model, {project("L-1", "Held here")});

    auto sheet = openSheet();
    QLineEdit* number = childNamed(*sheet, "numberField");
    number->setText(QStringLiteral("L-1")); // answered here at once: taken
    ASSERT_TRUE(sheet->taken());
    {
        // The studio folder answers only once the field holds the next number.
        HeldQueue late(*model, studio.path());
        number->setText(QStringLiteral("S-9")); // asks the studio folder, answers later
        // Back to a number that is known here while the question about S-9 is still held. Leaving
        // the block lets that answer go, by now about a number that is no longer in the field.
        number->setText(QStringLiteral("L-1"));
    }
    // The lookup has to finish on its worker and its answer has to be delivered here. Without both
    // steps the checks below would pass before the late answer could do any harm.
    EXPECT_TRUE(vok::testing::settleWorkers());
    VirtualTime::drain();
    ASSERT_TRUE(sheet->taken());
    // S-9 has no holder in this test, so accepting its answer would clear the notice for L-1 and
    // enable the button for a number in use.
    EXPECT_EQ(sheet->taken()->serial, QStringLiteral("L-1"));
    EXPECT_FALSE(childNamed<QPushButton>(*sheet, "addButton")->isEnabled());
}

TEST_F(ProjectSettingsTest, TheNewProjectSheetAddsThroughTheModel) {
    auto screen = showScreen();
    childNamed<QAbstractButton>(*screen, "newProjectButton")->click();
    // The sheet is a child of the screen, and it is there as soon as click() returns.
    auto* sheet = screen->findChild<NewProjectSheet*>();
    ASSERT_NE(sheet, nullptr);
    childNamed(*sheet, "numberField")->setText(QStringLiteral(" P5 "));
    childNamed(*sheet, "clientField")->setText(QStringLiteral("Acme"));
    childNamed(*sheet, "nameField")->setText(QStringLiteral("Roof"));
    childNamed<QPushButton>(*sheet, "addButton")->click();
    settleScreen();
    // The spaces typed around " P5 " are gone: the sheet passes them on, and they are dropped on
    // the way into the store.
    EXPECT_EQ(serials(screen->shown()), QStringList({"P5"}));
    EXPECT_EQ(model->store()->project(QStringLiteral("P5"))->clientName, QStringLiteral("Acme"));
}

} // namespace

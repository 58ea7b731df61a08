/*
 * Runs the project picker on the fixture's model and panel state, sending real key and mouse
 * events to its widgets and reading the outcome from the model, the state and the row data. Typed
 * text becomes the model's filter; the filter decides the rows and which project is armed; Return
 * then starts the armed one in the tracker. Clicks can also arm a row, open the editor or open the
 * add form. Starting a session does not finish within the key event, so those tests wait before
 * they check.
 */
#include "PickerHarness.h"

#include "app/views/components/Motion.h"
#include "app/views/panel/AddProjectForm.h"
#include "app/views/panel/ProjectEmptyState.h"
#include "app/views/panel/ProjectList.h"
#include "app/views/panel/ProjectPicker.h"
#include "app/views/panel/ProjectSearchRow.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using namespace vok;
using namespace vok::testing;

namespace {

class ProjectPickerTest : public PickerFixture {
protected:
    // The picker as the panel shows it.
    std::unique_ptr<ProjectPicker> showPicker() {
        auto picker = std::make_unique<ProjectPicker>(*model, state);
        picker->setFixedWidth(380);
        picker->show();
        // The width is already fixed at 380, so this settles just the height.
        picker->adjustSize();
        return picker;
    }
    static QStringList rowTexts(const ProjectPicker& picker) {
        QStringList texts;
        const ProjectListModel& rows = *picker.list()->rows();
        for (int row = 0; row < rows.rowCount(); ++row)
            texts.append(rows.index(row).data().toString());
        return texts;
    }
    // Returns a list and not a single text, so a comparison with one expected row also fails if
    // two rows are armed at once.
    static QStringList armedRows(const ProjectPicker& picker) {
        QStringList texts;
        const ProjectListModel& rows = *picker.list()->rows();
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row).data(ProjectListModel::IsArmedRole).toBool())
                texts.append(rows.index(row).data().toString());
        return texts;
    }
    // The offset counts from the row's top left corner, and a null offset means the row's centre.
    // Nothing is scrolled here, so the row must already be in view for the click to land on it.
    static void clickRow(ProjectPicker& picker, int row, QPoint offset = {}) {
        ProjectListView* view = picker.list()->view();
        // visualRect() answers in viewport coordinates, which is why the events below go to the
        // viewport and not to the view.
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        const QPoint at = offset.isNull() ? rect.center() : rect.topLeft() + offset;
        QTest::mouseMove(view->viewport(), at);
        QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent() delivers the move before it returns, so the view has handled it at this
        // position by the time the click arrives.
        QApplication::sendEvent(view->viewport(), &move);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }
};

TEST_F(ProjectPickerTest, TypingFiltersTheRowsAndArmsTheFirstMatch) {
    addProjects(*model, {project(QStringLiteral("2026-014"), QStringLiteral("Facade"),
                                 QStringLiteral("Acme")),
                         project(QStringLiteral("AB-1"), QStringLiteral("Roof")),
                         project(QStringLiteral("2026-020"), QStringLiteral("Acme hall"),
                                 QStringLiteral("Brink"))});
    auto picker = showPicker();
    QLineEdit* field = childNamed(*picker, "searchField");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search number, client or name"));
    EXPECT_EQ(rowTexts(*picker).size(), 3);

    // Matching ignores case and looks at client and name: "acme" finds 2026-014 through its client
    // and 2026-020 through its name, while Roof drops out.
    QTest::keyClicks(field, QStringLiteral("acme"));
    EXPECT_EQ(model->projectFilter(), QStringLiteral("acme"));
    EXPECT_THAT(rowTexts(*picker),
                ::testing::UnorderedElementsAre(QStringLiteral("2026-014 Acme Facade"),
                                                QStringLiteral("2026-020 Brink Acme hall")));
    // The order of the two matches is left open above, so the armed row is compared with whichever
    // comes first.
    EXPECT_EQ(armedRows(*picker), QStringList{rowTexts(*picker).first()});
    EXPECT_TRUE(childNamed<QAbstractButton>(*picker, "clearFilterButton")->isVisible());

    // Nothing matches: the armed project goes and the list says so.
    QTest::keyClicks(field, QStringLiteral("zz"));
    EXPECT_EQ(armedSerial(), std::nullopt);
    auto* nothing = childNamed<QLabel>(*picker, "nothingMatches");
    EXPECT_TRUE(nothing->isVisible());
    EXPECT_EQ(nothing->text(), QStringLiteral("Nothing matches “acmezz”."));
    EXPECT_FALSE(picker->list()->view()->isVisible());
    EXPECT_FALSE(childNamed<QLabel>(*picker, "listCaption")->isVisible());

    // The clear button empties the filter; a lone blank still counts as a filter to clear.
    QTest::mouseClick(childNamed<QAbstractButton>(*picker, "clearFilterButton"), Qt::LeftButton);
    EXPECT_EQ(field->text(), QString());
    EXPECT_FALSE(childNamed<QAbstractButton>(*picker, "clearFilterButton")->isVisible());
    EXPECT_EQ(rowTexts(*picker).size(), 3);
    // Armed by hand after the filter is cleared, so the check below can tell that typing a blank
    // leaves the armed project alone.
    model->arm(*model->project(QStringLiteral("AB-1")));
    QTest::keyClicks(field, QStringLiteral(" "));
    EXPECT_TRUE(childNamed<QAbstractButton>(*picker, "clearFilterButton")->isVisible());
    EXPECT_EQ(rowTexts(*picker).size(), 3);
    EXPECT_EQ(armedSerial(), QStringLiteral("AB-1"));
}

TEST_F(ProjectPickerTest, ListHeightAndCaptionFollowTheRows) {
    struct Case {
        int projects;
        QString filter;
        int rows;
        int height;
        bool scrolls;
        QString caption; // empty: none
    };
    // A row is 48 high and the list stops growing at six: 6 × 48 = 288, so seven rows keep 288 and
    // scroll. Without a filter at most 10 rows are listed, so 11 projects give 10 rows and a
    // caption. With a filter the 199 matches all show without a caption, and it appears once 200
    // are reached.
    const Case cases[] = {
        {1, {}, 1, 48, false, {}},
        {6, {}, 6, 288, false, {}},
        {7, {}, 7, 288, true, {}},
        {10, {}, 10, 288, true, {}},
        {11, {}, 10, 288, true, QStringLiteral("10 most recent · type to search all 11")},
        {199, QStringLiteral("project"), 199, 288, true, {}},
        {200, QStringLiteral("project"), 200, 288, true,
         QStringLiteral("First 200 matches · keep typing to narrow it down")},
    };
    for (const Case& c : cases) {
        // Each case gets its own clock, computer, model and state, hiding the fixture's, so
        // projects from one case do not add to the count of the next.
        auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
        Computer computer{time};
        auto model = computer.makeModel();
        PanelState state;
        addProjects(*model, numbered(c.projects));
        // Set before the picker exists, so the picker must take up a filter that is already there.
        // "project" matches all the generated names.
        model->setProjectFilter(c.filter);
        ProjectPicker picker(*model, state);
        picker.setFixedWidth(380);
        picker.show();
        const std::string what = std::to_string(c.projects) + " " + c.filter.toStdString();
        EXPECT_EQ(picker.list()->rows()->rowCount(), c.rows) << what;
        EXPECT_EQ(picker.list()->view()->height(), c.height) << what;
        // This reads the scroll bar policy, not whether a bar is on screen.
        EXPECT_EQ(picker.list()->view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff,
                  c.scrolls)
            << what;
        auto* caption = childNamed<QLabel>(picker, "listCaption");
        EXPECT_EQ(caption->isVisible(), !c.caption.isEmpty()) << what;
        if (!c.caption.isEmpty()) {
            EXPECT_EQ(caption->text(), c.caption) << what;
        }
    }
}

TEST_F(ProjectPickerTest, NumberColumnIsAsWideAsTheLongestLabel) {
    struct Case {
        QStringList serials;
        QString widest;
    };
    // Labels are compared, not raw serials: LOCAL:77 counts as "no number", which is longer than
    // 2026-014. In the second case the labels are equally long and 2026-014 is expected.
    const Case cases[] = {
        {{QStringLiteral("AB-1"), QStringLiteral("2026-014"), QStringLiteral("LOCAL:77")},
         QStringLiteral("no number")},
        {{QStringLiteral("2026-014"), QStringLiteral("2026-015")}, QStringLiteral("2026-014")},
    };
    for (const Case& c : cases) {
        ProjectListModel rows;
        QList<Project> projects;
        for (const QString& serial : c.serials)
            projects.append(project(serial, QStringLiteral("Name")));
        rows.setProjects(projects);
        EXPECT_EQ(rows.widestLabel(), c.widest);
    }
    ProjectListModel none;
    none.setProjects({});
    // Without rows there is no label to measure, and the result is empty rather than an empty
    // text.
    EXPECT_EQ(none.widestLabel(), std::nullopt);
}

TEST_F(ProjectPickerTest, ClickingARowArmsItAndTheEditButtonOpensTheEditor) {
    addProjects(*model, numbered(3));
    auto picker = showPicker();
    // Rows count from 0, so row 1 holds P002.
    clickRow(*picker, 1);
    EXPECT_EQ(armedSerial(), QStringLiteral("P002"));
    EXPECT_EQ(armedRows(*picker), QStringList{QStringLiteral("P002 Project 002")});
    // Clicking the armed row again disarms it.
    clickRow(*picker, 1);
    EXPECT_EQ(armedSerial(), std::nullopt);
    EXPECT_TRUE(armedRows(*picker).isEmpty());

    const QRect row = picker->list()->view()->visualRect(picker->list()->rows()->index(2));
    // editRect() gives a place in the viewport, while clickRow() wants an offset from the row's
    // corner, so the corner is subtracted here and added back there.
    clickRow(*picker, 2, ProjectRowDelegate::editRect(row).center() - row.topLeft());
    ASSERT_TRUE(state.editingProject());
    EXPECT_EQ(state.editingProject()->serial, QStringLiteral("P003"));
    // The click on the edit button must not arm the row as well.
    EXPECT_EQ(armedSerial(), std::nullopt);
}

// A reader asks a row whether it shows: the rows of a closed panel say they do not, and say
// they do again once it opens.
TEST_F(ProjectPickerTest, TheRowsOfAClosedPanelTellReadersTheyDoNotShow) {
    addProjects(*model, numbered(3));
    auto picker = showPicker();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker->list()->view());
    ASSERT_NE(list, nullptr);
    // Counts the list's accessible children that are neither column headers nor marked invisible,
    // asking afresh at each call. A null child is skipped.
    const auto shownRows = [&] {
        int shown = 0;
        for (int i = 0; i < list->childCount(); ++i)
            if (QAccessibleInterface* row = list->child(i);
                row && row->role() != QAccessible::ColumnHeader && !row->state().invisible)
                ++shown;
        return shown;
    };
    EXPECT_EQ(shownRows(), 3);
    // The picker is hidden, not the list itself, so the rows have to notice that a parent is gone.
    picker->hide();
    EXPECT_EQ(shownRows(), 0);
    picker->show();
    EXPECT_EQ(shownRows(), 3);
}

TEST_F(ProjectPickerTest, TheArmedRowFollowsTheArrowKeysIntoView) {
    // Ten rows of 48 need 480 in a view of 288, so the first and last rows cannot show together
    // and the wrap has to scroll.
    addProjects(*model, numbered(10));
    auto picker = showPicker();
    ProjectListView* view = picker->list()->view();
    const QStringList rows = rowTexts(*picker);
    struct Step {
        int offset;
        int row;
    };
    // Up with nothing armed arms the last row; Down from the last wraps to the first.
    for (const Step step : {Step{-1, 9}, Step{-1, 8}, Step{1, 9}, Step{1, 0}}) {
        model->moveArm(step.offset);
        EXPECT_EQ(armedRows(*picker), QStringList{rows[step.row]}) << step.row;
        const QRect rect = view->visualRect(view->model()->index(step.row, 0));
        EXPECT_TRUE(view->viewport()->rect().contains(rect)) << step.row;
    }
    // Disarming leaves the list where it is.
    model->moveArm(-1);
    const int scrolled = view->verticalScrollBar()->value();
    // The list must be away from the top, or the comparison after disarming would also pass for a
    // list that had jumped back there.
    EXPECT_GT(scrolled, 0);
    model->setArmedProject(std::nullopt);
    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
}

TEST_F(ProjectPickerTest, TheArmedRowGlidesToTheMiddleAndTheLaterArmWins) {
    addProjects(*model, numbered(30));
    auto picker = showPicker();
    ProjectListView* view = picker->list()->view();
    QScrollBar* bar = view->verticalScrollBar();
    const QList<Project> rows = picker->list()->rows()->projects();
    // Guards the indexes used below. Of the 30 projects, 10 are listed while there is no filter.
    ASSERT_GE(rows.size(), 10);
    Motion::setAllowed(true);
    model->arm(rows[rows.size() - 2]);
    QVariantAnimation* first = runningAnimation(bar, "scroll");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->duration(), 150);
    // Puts the first glide at half of its 150 ms without waiting, so the second arm comes while it
    // is still under way.
    first->setCurrentTime(75);
    model->arm(rows[5]);
    QVariantAnimation* second = runningAnimation(bar, "scroll");
    ASSERT_NE(second, nullptr);
    // Jumps to the end of the second glide, so the position below is its final one.
    second->setCurrentTime(second->duration());
    Motion::setAllowed(false);
    const QRect row = view->visualRect(view->model()->index(5, 0));
    // Row 5 has its centre at 5.5 × 48 = 264 and the view's middle is at 144, so the list scrolls
    // by 120. That is within the limit of 480 − 288 = 192, so the row can really reach the middle.
    // The 1 allows for rounding.
    EXPECT_NEAR(row.center().y(), view->viewport()->rect().center().y(), 1);
}

TEST_F(ProjectPickerTest, CurrentSessionMarkFollowsTheTracker) {
    addProjects(*model, numbered(2));
    auto picker = showPicker();
    const ProjectListModel& rows = *picker->list()->rows();
    // Collects all marked rows, so the size check below also catches a second mark. The rows are
    // held by reference and read again at each call.
    auto current = [&rows] {
        QList<int> marked;
        for (int row = 0; row < rows.rowCount(); ++row)
            if (rows.index(row).data(ProjectListModel::IsCurrentRole).toBool())
                marked.append(row);
        return marked;
    };
    EXPECT_TRUE(current().isEmpty());
    run(model->start(*model->project(QStringLiteral("P002"))));
    ASSERT_EQ(current().size(), 1);
    // Looked up by serial, so the test does not depend on the row order.
    EXPECT_EQ(rows.projects()[current()[0]].serial, QStringLiteral("P002"));
}

TEST_F(ProjectPickerTest, ReturnStartsWhatTypingArmed) {
    addProjects(*model, {project(QStringLiteral("2026-014"), QStringLiteral("Facade")),
                         project(QStringLiteral("2026-020"), QStringLiteral("Roof"))});
    auto picker = showPicker();
    QLineEdit* field = childNamed(*picker, "searchField");
    QTest::keyClicks(field, QStringLiteral("roof"));
    QTest::keyClick(field, Qt::Key_Return);
    // The key click gives back nothing to wait on, so the test waits until the tracker has a
    // session before it reads one.
    ASSERT_TRUE(settle([&] { return model->tracker()->current().has_value(); }));
    EXPECT_EQ(model->tracker()->current()->projectSerial, QStringLiteral("2026-020"));
    // The start empties the filter, and the field follows.
    ASSERT_TRUE(settle([&] { return field->text().isEmpty(); }));
    EXPECT_EQ(armedSerial(), std::nullopt);

    // Nothing armed: Return starts nothing.
    run(model->stop());
    QTest::keyClick(field, Qt::Key_Return);
    // Checking right after the key could pass while a start was still on its way, so pending work
    // runs first.
    VirtualTime::drain();
    EXPECT_EQ(model->tracker()->current(), std::nullopt);
}

TEST_F(ProjectPickerTest, WithoutProjectsTheEmptyStatePointsAtTheStudioSettings) {
    auto picker = showPicker();
    EXPECT_TRUE(picker->emptyState()->isVisible());
    EXPECT_FALSE(picker->list()->isVisible());
    EXPECT_EQ(childNamed<QLabel>(*picker, "emptyTitle")->text(), QStringLiteral("No projects yet"));

    // A spy records just what is emitted after it is made, so both come before the click.
    QSignalSpy dismissed(&state, &PanelState::dismissRequested);
    QSignalSpy opened(&state, &PanelState::mainWindowRequested);
    QTest::mouseClick(childNamed<QAbstractButton>(*picker, "studioFolderButton"), Qt::LeftButton);
    EXPECT_EQ(model->windowSection(), MainWindowSection::studio);
    EXPECT_EQ(dismissed.size(), 1);
    EXPECT_EQ(opened.size(), 1);

    // The same picker swaps the empty state for the list when the model gets its first project; it
    // is not built again.
    addProjects(*model, numbered(1));
    EXPECT_FALSE(picker->emptyState()->isVisible());
    EXPECT_TRUE(picker->list()->isVisible());
}

TEST_F(ProjectPickerTest, AddButtonOpensTheFormWithTheUnmatchedSearchText) {
    addProjects(*model, {project(QStringLiteral("2026-014"), QStringLiteral("Facade"),
                                 QStringLiteral("Acme"))});
    auto picker = showPicker();
    auto* add = childNamed<QAbstractButton>(*picker, "addProjectButton");
    EXPECT_EQ(add->toolTip(), QStringLiteral("Add a project, or internal time"));
    struct Case {
        QString filter;
        QString client; // where the search text lands
    };
    // Rows shown: the form guesses from nothing. Nothing matched: it guesses from the text.
    for (const Case& c : {Case{QStringLiteral("acme"), {}},
                          Case{QStringLiteral("Brink Bouw"), QStringLiteral("Brink Bouw")}}) {
        // "acme" matches the project's client, so a row shows and the client field stays empty.
        // "Brink Bouw" matches nothing and lands in that field.
        model->setProjectFilter(c.filter);
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_TRUE(state.isAddingProject());
        ASSERT_NE(picker->addForm(), nullptr);
        EXPECT_EQ(add->toolTip(), QStringLiteral("Cancel"));
        EXPECT_EQ(add->accessibleName(), QStringLiteral("Close the new project form"));
        VirtualTime::drain();
        EXPECT_EQ(childNamed(*picker->addForm(), "clientField")->text(), c.client);
        // The same button now closes the form. The form is gone afterwards, but the filter stays
        // as it was.
        QTest::mouseClick(add, Qt::LeftButton);
        EXPECT_FALSE(state.isAddingProject());
        EXPECT_EQ(picker->addForm(), nullptr);
        EXPECT_EQ(model->projectFilter(), c.filter);
    }
}

} // namespace

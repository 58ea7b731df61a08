// What a screen reader says for the parts whose names are easy to lose: pickers read by their
// value, spin buttons, painted badges and segments, and names sent again without a change.
#include "app/views/history/EntryEditor.h"
#include "app/views/main/MainWindow.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"
#include "app/views/reports/ReportsToolbar.h"

#include "../components/AccessibleTree.h"
#include "../components/NameChanges.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;
using ::testing::ElementsAre;

// The label a reader announces with a control: the names of what it is labelled by.
QString labelOf(QWidget* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    QStringList labels;
    if (accessible)
        for (const auto& [label, relation] : accessible->relations(QAccessible::Label))
            labels.append(label->text(QAccessible::Name));
    return labels.join(QStringLiteral(" / "));
}

class ReaderNames : public ModelTest {
protected:
    void SetUp() override { run(model->bootstrap()); }
};

// Qt reads a combo box by its value on Linux; the row's label reaches the reader as the
// label relation, word for word, on every page that has pickers.
TEST_F(ReaderNames, EverySettingsPickerIsLabelledByItsRow) {
    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    model->setWindowSection(MainWindowSection::general);
    VirtualTime::drain();
    QStringList heard;
    for (QComboBox* picker : window.findChildren<QComboBox*>())
        if (picker->isVisibleTo(&window))
            heard.append(labelOf(picker));
    EXPECT_THAT(heard, ElementsAre("First reminder after", "Then remind every",
                                   "Flag a timer running longer than", "The top bar shows",
                                   "Time is written as", "Away after", "Stop the timer after"));
    // Personal's picker of suggested names shows only when there are some; its label is set.
    model->setWindowSection(MainWindowSection::personal);
    VirtualTime::drain();
    EXPECT_EQ(labelOf(window.findChild<QComboBox*>(QStringLiteral("nameSuggestions"))),
              QStringLiteral("Use"));
}

// The editor's times are three spin buttons: each is named by its row, and the task picker is
// labelled by its title.
TEST_F(ReaderNames, TheEditorsFieldsAreNamedByTheirLabels) {
    addProjects(*model, {kFacade});
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    TimeEntry entry = saveSession(*model, kFacade, kWednesdayMorning - 86400, 3600);
    entry.task = QStringLiteral("Design");
    model->store()->save(entry);
    EntryEditor editor(*model, entry, {});
    editor.show();
    VirtualTime::drain();
    EXPECT_EQ(spoken(editor.findChild<QDateEdit*>(QStringLiteral("dateField"))), "Date");
    EXPECT_EQ(spoken(editor.findChild<QTimeEdit*>(QStringLiteral("fromField"))), "From");
    EXPECT_EQ(spoken(editor.findChild<QTimeEdit*>(QStringLiteral("toField"))), "To");
    EXPECT_EQ(labelOf(editor.findChild<QComboBox*>(QStringLiteral("taskPicker"))), "Task");
}

// History's cards and Projects' rows say the number badge as Search's cards do; a row of
// Projects also says what it shows of its use.
TEST_F(ReaderNames, BadgesAreSpokenWhereverTheyShow) {
    addProjects(*model, {kFacade});
    saveSession(*model, kFacade, kWednesdayMorning - 2 * 3600, 3600);
    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    const auto firstRow = [&](const char* list) {
        auto* view = window.findChild<QAbstractItemView*>(QLatin1String(list));
        return view && view->model()->rowCount() > 0
                   ? view->model()->index(0, 0).data(Qt::AccessibleTextRole).toString()
                   : QStringLiteral("<no row>");
    };
    model->setWindowSection(MainWindowSection::history);
    ASSERT_TRUE(settle([&] { return !model->isReadingHistory(); }));
    VirtualTime::drain();
    auto* days = window.findChild<QAbstractItemView*>(QStringLiteral("dayList"));
    ASSERT_NE(days, nullptr);
    // Today on its own: the cards are the top rows.
    EXPECT_EQ(days->model()->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "Project number P26014, Harbour Lofts, Facade, 1 session, 1h");

    model->setWindowSection(MainWindowSection::projects);
    ASSERT_TRUE(settle([&] { return firstRow("projectList") != "<no row>"; }));
    ASSERT_TRUE(settle([&] { return !firstRow("projectList").contains("never"); }));
    EXPECT_EQ(firstRow("projectList"), "Project number P26014, Harbour Lofts · Facade, 1h, today");
}

// Analytics' period and grouping are read as History's pickers are: a radio button per
// choice, the chosen one checked.
TEST_F(ReaderNames, AnalyticsPickersListTheirChoicesAndTheChosenOne) {
    ReportsToolbar toolbar(*model);
    toolbar.show();
    VirtualTime::drain();
    const auto pickers = toolbar.findChildren<SegmentedPicker*>();
    ASSERT_EQ(pickers.size(), 2);
    for (SegmentedPicker* picker : pickers) {
        SCOPED_TRACE(spoken(picker).toStdString());
        EXPECT_EQ(accessibleChildren(picker), picker->titles());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(picker);
        ASSERT_EQ(accessible->childCount(), picker->titles().size());
        for (int i = 0; i < accessible->childCount(); ++i) {
            EXPECT_EQ(accessible->child(i)->role(), QAccessible::RadioButton);
            EXPECT_EQ(accessible->child(i)->state().checked, i == picker->currentIndex());
        }
        // Pressed by a reader, the other choice is chosen.
        const int other = picker->currentIndex() == 0 ? 1 : 0;
        EXPECT_TRUE(pressAccessibleChild(picker, other));
        EXPECT_EQ(picker->currentIndex(), other);
        EXPECT_TRUE(accessible->child(other)->state().checked);
    }
    EXPECT_THAT(accessibleChildren(&toolbar), ::testing::Contains(QStringLiteral("Period")));
}

// Every second moves the clocks, the panel's among them; no name that stayed the same may be
// sent again, by whatever code, over a minute that changes some, while a name that changes is
// sent.
TEST_F(ReaderNames, NamesAreSentOnlyWhenTheyChange) {
    addProjects(*model, {kFacade});
    run(model->saveTaskList(true, {QStringLiteral("Design")}));
    saveSession(*model, kFacade, kWednesdayMorning - 2 * 3600, 3600);
    run(model->start(kFacade));
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    panel->show();
    panel->shown();
    MainWindow window(*model);
    window.resize(1200, 800);
    window.show();
    time->advance(10);
    model->tracker()->reload();
    VirtualTime::drain();

    ASSERT_TRUE(NameChanges::canHear());
    NameChanges names;
    const auto tick = [&](int seconds) {
        for (int second = 0; second < seconds; ++second) {
            time->advance(1);
            model->tracker()->reload();
            VirtualTime::drain();
        }
    };
    for (const MainWindowSection section :
         {MainWindowSection::history, MainWindowSection::reports, MainWindowSection::history}) {
        model->setWindowSection(section);
        VirtualTime::drain();
        names.clear();
        tick(61);
        EXPECT_THAT(names.repeated(), ::testing::IsEmpty())
            << int(section) << ": " << names.heard().join(u'\n').toStdString();
    }

    run(model->showScope(HistoryScope::week));
    VirtualTime::drain();
    names.clear();
    run(model->showScope(HistoryScope::day));
    VirtualTime::drain();
    tick(3);
    EXPECT_THAT(names.heard(),
                ::testing::IsSupersetOf({QStringLiteral("previousButton|Previous day"),
                                         QStringLiteral("nextButton|Next day")}));
}

} // namespace
} // namespace vok

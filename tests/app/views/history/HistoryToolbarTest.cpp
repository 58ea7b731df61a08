// What a screen reader hears of the History screen's toolbar: the steps by their labels, the
// pickers' segments as choices with the chosen one marked.
#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include "../components/AccessibleTree.h"
#include "app/views/history/HistoryView.h"

#include <gtest/gtest.h>

namespace vok::testing {
namespace {

class HistoryToolbarTest : public ModelTest, public ScreenHarness<HistoryView> {
public:
    HistoryToolbarTest()
        : ScreenHarness([this]() -> HistoryView& { return *view; }) {
        run(model->bootstrap());
        view = std::make_unique<HistoryView>(*model);
        view->resize(965, 760);
        view->show();
        settle();
    }
    ~HistoryToolbarTest() override {
        view.reset();
        model.reset();
    }
    void settle() const {
        ASSERT_TRUE(vok::testing::settle([this] { return !model->isReadingHistory(); }));
        VirtualTime::drain();
    }
    // The checked state of each of a picker's segments.
    QList<bool> chosen(const char* name) const {
        QList<bool> states;
        QAccessibleInterface* picker = QAccessible::queryAccessibleInterface(part(name));
        for (int i = 0; i < picker->childCount(); ++i)
            states.append(picker->child(i)->state().checked);
        return states;
    }

    std::unique_ptr<HistoryView> view;
};

TEST_F(HistoryToolbarTest, ScreenReadersHearTheStepsAndThePickersChoices) {
    EXPECT_EQ(accessibleChildren(part("scopePicker")), QStringList({"Day", "Week", "Month"}));
    EXPECT_EQ(accessibleChildren(part("layoutPicker")), QStringList({"List", "Calendar"}));
    EXPECT_EQ(chosen("scopePicker"), QList<bool>({true, false, false}));

    struct Case {
        HistoryScope scope;
        QString previous;
        QString next;
    };
    const Case cases[] = {
        {HistoryScope::day, "Previous day", "Next day"},
        {HistoryScope::week, "Previous period", "Next period"},
    };
    for (const Case& c : cases) {
        run(model->showScope(c.scope));
        settle();
        EXPECT_EQ(spoken(part("previousButton")), c.previous);
        EXPECT_EQ(spoken(part("nextButton")), c.next);
    }
    EXPECT_EQ(chosen("scopePicker"), QList<bool>({false, true, false}));

    // Choosing a segment from a screen reader asks for it as a click would.
    ASSERT_TRUE(pressAccessibleChild(part("layoutPicker"), 1));
    settle();
    EXPECT_EQ(model->historyLayout(), HistoryLayout::calendar);
}

} // namespace
} // namespace vok::testing

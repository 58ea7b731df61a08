/*
 * Checks a footer badge and the menus opened from it against a real model on a virtual clock. Each
 * test makes its own model, puts the widget in a plain footer, then changes the model and reads
 * back what the widget shows. Triggering menu entries sends control the other way, into the model
 * and the shared panel state.
 */
#include "PickerHarness.h"

#include "app/views/panel/AdministrationBadge.h"
#include "app/views/panel/TaskPicker.h"

#include <QMenu>
#include <QSignalSpy>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

class AdministrationBadgeTest : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the clock and the computer and destroyed after
    // them.
    EarlierJobsEnded ended;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    PanelState state;
};

TEST_F(AdministrationBadgeTest, ShowsWithTwoAdministrationsAndSwitchesOrManages) {
    auto model = computer.makeModel();
    QWidget footer;
    auto* badge = new AdministrationBadge(*model, state, &footer);
    footer.show();
    // The footer is already shown, so this false comes from the badge itself: a child of an
    // unshown parent reports invisible anyway.
    EXPECT_FALSE(badge->isVisible());

    model->addAdministration(
        Administration{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio Noord")});
    EXPECT_TRUE(badge->isVisible());
    const QString open = model->administration().name;
    EXPECT_EQ(badge->toolTip(), QStringLiteral("Hours are being written into %1").arg(open));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Administration: %1").arg(open));

    QStringList entries;
    QStringList checked;
    for (QAction* action : badge->menu()->actions()) {
        entries.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        // The icon alone marks the open administration, so the test looks for that and not for
        // isChecked().
        if (!action->icon().isNull())
            checked.append(action->text());
    }
    EXPECT_EQ(entries, (QStringList{open, QStringLiteral("Studio Noord"), QStringLiteral("-"),
                                    QStringLiteral("Manage administrations…")}));
    EXPECT_EQ(checked, QStringList{open});

    QSignalSpy opened(&state, &PanelState::mainWindowRequested);
    badge->menu()->actions().last()->trigger();
    EXPECT_EQ(model->windowSection(), MainWindowSection::administrations);
    EXPECT_EQ(opened.size(), 1);

    // Index 1 is Studio Noord, in the order checked above: the open administration, the added one,
    // a separator, the manage entry.
    badge->menu()->actions()[1]->trigger();
    // The switch may finish after trigger() returns, so the test waits for the new id before
    // reading the badge.
    ASSERT_TRUE(settle([&] { return model->administration().id == QStringLiteral("studio-1"); }));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Administration: Studio Noord"));
    QStringList nowChecked;
    for (QAction* action : badge->menu()->actions())
        if (!action->icon().isNull())
            nowChecked.append(action->text());
    EXPECT_EQ(nowChecked, QStringList{QStringLiteral("Studio Noord")});
}

TEST_F(AdministrationBadgeTest, NamesAndTasksShowInTheirMenusAsTyped) {
    auto model = computer.makeModel();
    QWidget footer;
    auto* badge = new AdministrationBadge(*model, state, &footer);
    auto* tasks = new TaskPicker(*model, &footer);
    model->addAdministration(Administration{.id = QStringLiteral("studio-1"),
                                            .name = QStringLiteral("Marrowby & Tamwick")});
    // An unescaped "R&D" would show as "RD" and "Q&&A" as "Q&A", since a menu takes one & as a
    // mnemonic mark and && as a literal &.
    run(model->saveTaskList(true, {QStringLiteral("R&D"), QStringLiteral("Q&&A")}));

    // A menu shows its item's text with the mnemonic marks taken out, as iconText() gives it.
    QStringList shown;
    for (QMenu* menu : {badge->menu(), tasks->menu()})
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                shown.append(action->iconText());
    EXPECT_THAT(shown, ::testing::IsSupersetOf({QStringLiteral("Marrowby & Tamwick"),
                                                QStringLiteral("R&D"), QStringLiteral("Q&&A")}));

    // Picking one still picks the task as typed.
    // Picking refills the menu: the item is found first.
    QAction* picked = nullptr;
    for (QAction* action : tasks->menu()->actions())
        if (action->iconText() == QStringLiteral("R&D"))
            picked = action;
    ASSERT_NE(picked, nullptr);
    picked->trigger();
    EXPECT_EQ(model->pendingTask(), QStringLiteral("R&D"));
}

} // namespace

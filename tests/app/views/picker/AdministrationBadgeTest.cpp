/*
 * Checks the badge that names the administration in which hours are written and offers a menu to
 * change it. One test adds a second administration, reads the badge and its menu, and then
 * triggers the entries to see the model and the panel state follow.
 */
#include "PickerHarness.h"

#include "app/views/panel/AdministrationBadge.h"

#include <QMenu>
#include <QSignalSpy>

using namespace vok;
using namespace vok::testing;

namespace {

class AdministrationBadgeTest : public ::testing::Test {
protected:
    EarlierJobsEnded ended;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    // Built from the clock, so it has to be declared after it.
    Computer computer{time};
    PanelState state;
};

TEST_F(AdministrationBadgeTest, ShowsWithTwoAdministrationsAndSwitchesOrManages) {
    auto model = computer.makeModel();
    // Declared after the model, so the footer and the badge it owns are destroyed before the model
    // they refer to.
    QWidget footer;
    auto* badge = new AdministrationBadge(*model, state, &footer);
    footer.show();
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
        // An icon marks the open administration; the other entries have none.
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

    badge->menu()->actions()[1]->trigger();
    // The switch may finish later, so the model is awaited before the badge is read.
    ASSERT_TRUE(settle([&] { return model->administration().id == QStringLiteral("studio-1"); }));
    EXPECT_EQ(badge->accessibleName(), QStringLiteral("Administration: Studio Noord"));
    QStringList nowChecked;
    for (QAction* action : badge->menu()->actions())
        if (!action->icon().isNull())
            nowChecked.append(action->text());
    EXPECT_EQ(nowChecked, QStringList{QStringLiteral("Studio Noord")});
}

} // namespace

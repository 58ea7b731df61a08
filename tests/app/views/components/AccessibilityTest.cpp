/*
 * Checks what a screen reader gets from the painted widgets, and when a changing text is worth
 * telling it. Widgets are read through Qt's accessibility interface into a Heard, so role, name,
 * visibility and child count are compared in one go. The other tests feed values in sequence, to a
 * ClockAnnouncement directly and to texts whose changes an Announcements listener counts, so the
 * order of their steps is part of what they test.
 */
#include "app/views/components/Accessibility.h"

#include "AccessibleTree.h"
#include "app/views/components/Ink.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/panel/PanelParts.h"

#include <QVBoxLayout>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

// The cases below fill this by position, so the order of the fields matters. A mismatch in one
// field makes the whole comparison fail.
struct Heard {
    QAccessible::Role role;
    QString name;
    bool invisible;
    int children;
    bool operator==(const Heard&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Heard;
// without it a failure would not show the fields by name.
void PrintTo(const Heard& heard, std::ostream* out) {
    *out << qAccessibleRoleString(heard.role) << " \"" << heard.name.toStdString() << "\""
         << (heard.invisible ? " invisible" : "") << " children " << heard.children;
}

// Needs a live widget: the interface is used without a null check.
Heard heardOf(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return {accessible->role(), accessible->text(QAccessible::Name),
            bool(accessible->state().invisible), accessible->childCount()};
}

// Pictures beside texts are skipped, painted texts read in full, and a line that reads as one
// sentence has no parts of its own.
TEST(AccessibilityTest, DecorationsAreSkippedAndPaintedTextsRead) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* symbol = new SymbolView(QStringLiteral("clock"), 13, {});
    auto* namedSymbol = new SymbolView(QStringLiteral("ellipsis"), 13, {});
    namedSymbol->setAccessibleName(QStringLiteral("Facade"));
    auto* divider = new Divider;
    // One line of 40 pixels cannot hold this text, yet the name read below must be the full text
    // and not a shortened one.
    auto* text = new PanelText(QFont(), {});
    text->setMaxLines(1);
    text->setFixedWidth(40);
    text->setText(QStringLiteral("A note far longer than the line it is shown on"));
    auto* badge = new Badge(QStringLiteral("Archived"));
    auto* fact = new SettingsFact(QStringLiteral("Sessions"), QStringLiteral("1,204"),
                                  QStringLiteral("clock"));
    auto* later = new ComingLater(QStringLiteral("Accounting export"), QStringLiteral("Soon."));
    for (QWidget* widget :
         std::initializer_list<QWidget*>{symbol, namedSymbol, divider, text, badge, fact, later})
        column->addWidget(widget);
    // Qt reports a widget that was never shown as invisible, which would spoil each case that
    // expects false.
    window.show();

    // Children count even when they are invisible: the fact has 3 and the later row 4, all skipped
    // by a reader.
    const std::pair<QWidget*, Heard> cases[] = {
        {symbol, {QAccessible::Client, {}, true, 0}},
        {namedSymbol, {QAccessible::Client, "Facade", false, 0}},
        {divider, {QAccessible::Client, {}, true, 0}},
        {text, {QAccessible::StaticText, text->text(), false, 0}},
        {badge, {QAccessible::StaticText, "Archived", false, 0}},
        {fact, {QAccessible::StaticText, "Sessions, 1,204", false, 3}},
        {later, {QAccessible::StaticText, "Accounting export, not built yet. Soon.", false, 4}},
    };
    for (const auto& [widget, expected] : cases)
        EXPECT_EQ(heardOf(widget), expected) << widget->metaObject()->className();
    // The unnamed symbol and the divider do not turn up here, because the walk turns back at
    // invisible nodes.
    EXPECT_EQ(unnamedParts(&window), "");
    // The fact's and the row's own parts are all skipped: they read as one line.
    for (QWidget* line : {static_cast<QWidget*>(fact), static_cast<QWidget*>(later)})
        for (QWidget* part : line->findChildren<QWidget*>())
            EXPECT_TRUE(heardOf(part).invisible) << part->objectName().toStdString();
}

TEST(AccessibilityTest, AClockIsWorthAnnouncingOnlyWhenItsMinuteOrStateChanges) {
    // One clock takes all rows in turn, so each answer depends on the rows before it. 59.9 is
    // still minute 0 and stays silent, 60 starts minute 1; 61 is due again only because it is now
    // paused.
    const struct {
        double seconds;
        bool paused;
        bool due;
    } ticks[] = {
        {0, false, true},   {1, false, false},   {59.9, false, false}, {60, false, true},
        {61, false, false}, {61, true, true},    {200, true, true},    {201, true, false},
        {201, false, true}, {3599, false, true}, {3600, false, true},  {3601, false, false},
    };
    ClockAnnouncement clock;
    for (const auto& tick : ticks)
        EXPECT_EQ(clock.due(tick.seconds, tick.paused), tick.due)
            << tick.seconds << (tick.paused ? " paused" : "");
    // 3601 lies in the same minute as the last announced 3600, so only the reset can make it due.
    clock.reset();
    EXPECT_TRUE(clock.due(3601, false)) << "after a stop";
}

TEST(AccessibilityTest, APaintedTextIsAnnouncedAtEachChangeUnlessItIsAClock) {
    Announcements announced;
    PanelText total(QFont(), {});
    PanelText clock(QFont(), {});
    clock.setAnnouncesChanges(false);
    // The first text replaces an empty one and counts, the repeated "25m" does not, and "1h" does:
    // two in all. The clock stays silent but can still be read on request.
    for (const char* shown : {"25m", "25m", "1h"}) {
        total.setText(QString::fromLatin1(shown));
        clock.setText(QString::fromLatin1(shown));
    }
    EXPECT_EQ(announced.take(&total), 2);
    EXPECT_EQ(announced.take(&clock), 0);
    EXPECT_EQ(spoken(&clock), QStringLiteral("1h"));
}

} // namespace
} // namespace vok

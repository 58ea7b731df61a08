/*
 * Checks the building blocks of a settings page by building each one alone at a fixed width or
 * with fixed texts, then reading back what it shows, where its parts stand and what a screen
 * reader hears. Only the header needs a model, which it uses when a help topic is set. Parts
 * inside a block are found by type or by object name, so renaming "value", "label", "symbol" or
 * "detail" affects these tests.
 */
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Palette.h"

#include "common/Printers.h"
#include "model/ModelHarness.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

TEST(SettingsBlocksTest, AHeaderShowsItsHelpLinkOnlyForATopicTheBookHolds) {
    EarlierJobsEnded earlier;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer(time);
    // The model is made before any header, so it outlives each one that was given it.
    auto model = computer.makeModel();
    struct Case {
        const char* name;
        // Empty means setHelp is never called, which is a different case from calling it with a
        // topic that isn't found.
        std::optional<QString> help;
        bool linkShows;
    };
    // The case without help has to come first: it records the plain height that the unknown topic
    // is then compared with.
    const Case cases[] = {
        {"no help", std::nullopt, false},
        {"a topic the book lacks", QStringLiteral("no-such-topic"), false},
        {"a topic of the book", QStringLiteral("studio-folder"), true},
    };
    int plainHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsHeader header(QStringLiteral("Studio"), QStringLiteral("Share projects."));
        header.setFixedWidth(500);
        if (c.help)
            header.setHelp(*model, *c.help);
        header.show();
        const HelpLink* link = header.helpLink();
        // A header may have no link at all, so a null link counts as not showing. isVisible needs
        // the header itself to be shown first.
        EXPECT_EQ(link && link->isVisible(), c.linkShows);
        if (!c.help) {
            plainHeight = header.sizeHint().height();
        } else if (!c.linkShows) { // looks the same as without help
            EXPECT_EQ(header.sizeHint().height(), plainHeight);
        }
    }
}

TEST(SettingsBlocksTest, AFactCutsALongValueInTheMiddleAndHasNoSymbolColumnWithoutASymbol) {
    const QString path = QStringLiteral("/media/studio/Projects/2026/Archive/Timesheets/Anna");
    SettingsFact fact(QStringLiteral("Folder"), path);
    fact.setFixedWidth(220);
    fact.show();
    const QString shown = fact.shownValue();
    EXPECT_NE(shown, path);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/m"))) << shown.toStdString();
    // 0x2026 is the ellipsis. With the path's own start before it and its own end after it, the
    // cut must lie in the middle.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("na"))) << shown.toStdString();
    // Cut short, the value shows whole on hover; once it fits, it needs no tooltip.
    const QWidget* value = fact.findChild<QWidget*>(QStringLiteral("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->toolTip(), path);
    fact.setFixedWidth(800);
    // Lays the parts out at the new width now; otherwise the value could still be cut for 220 px
    // when it is read.
    fact.layout()->activate();
    EXPECT_EQ(fact.shownValue(), path);
    EXPECT_EQ(value->toolTip(), QString());
    EXPECT_EQ(fact.findChild<SymbolView*>(), nullptr);
    EXPECT_EQ(fact.accessibleName(), QStringLiteral("Folder, ") + path);

    SettingsFact roomy(QStringLiteral("Sessions"), QStringLiteral("1,204"),
                       QStringLiteral("clock"));
    roomy.setFixedWidth(400);
    roomy.show();
    EXPECT_EQ(roomy.shownValue(), QStringLiteral("1,204"));
    ASSERT_NE(roomy.findChild<SymbolView*>(), nullptr);
    EXPECT_EQ(roomy.findChild<SymbolView*>()->width(), 18);
}

TEST(SettingsBlocksTest, ARowKeepsItsControlLevelWithTheLabelTopOnlyUnderAnExplanation) {
    for (const bool withDetail : {true, false}) {
        SCOPED_TRACE(withDetail);
        auto* control = new QPushButton(QStringLiteral("Choose…"));
        SettingsRow row(QStringLiteral("Studio folder"), control,
                        withDetail ? QStringLiteral("Every computer in the studio mounts this "
                                                    "folder. Pick the share itself, not a folder "
                                                    "inside your own documents.")
                                   : QString());
        row.setFixedWidth(360);
        row.show();
        const QWidget* label = row.findChild<QWidget*>(QStringLiteral("label"));
        if (withDetail) {
            // Centred on the whole row, the control would sink beside the explanation, so its top
            // is level with the label's instead.
            EXPECT_EQ(control->geometry().top(), label->geometry().top());
        } else {
            // Centres are whole pixels, so a button and a label of different heights can round one
            // pixel apart.
            EXPECT_NEAR(control->geometry().center().y(), label->geometry().center().y(), 1);
        }
        // The button takes the row's label as its spoken name, since "Choose…" alone doesn't say
        // what is chosen.
        EXPECT_EQ(control->accessibleName(), QStringLiteral("Studio folder"));
    }
}

TEST(SettingsBlocksTest, SmallPiecesReadAsTheyShouldAndFallBackToTheirSymbol) {
    EXPECT_EQ(Badge(QStringLiteral("Later")).shownText(), QStringLiteral("LATER"));

    const ComingLater later(QStringLiteral("Accounting export"),
                            QStringLiteral("Hours straight into the books."));
    EXPECT_EQ(later.accessibleName(),
              QStringLiteral("Accounting export, not built yet. Hours straight into the books."));
    EXPECT_EQ(later.findChild<Badge*>()->shownText(), QStringLiteral("LATER"));

    // The empty third argument leaves out the detail label altogether, and the art name matches no
    // picture, so the symbol shows in its place.
    const EmptyNote note(QStringLiteral("tray"), QStringLiteral("Nothing deleted"), {},
                         QStringLiteral("no-such-art"));
    EXPECT_FALSE(note.showsArt());
    EXPECT_NE(note.findChild<SymbolView*>(QStringLiteral("symbol")), nullptr);
    EXPECT_EQ(note.findChild<QLabel*>(QStringLiteral("detail")), nullptr);
}

} // namespace
} // namespace vok

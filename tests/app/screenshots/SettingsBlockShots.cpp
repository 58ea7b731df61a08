/*
 * Builds one sample settings page out of the shared blocks and takes its picture, so that their
 * spacing and colours can be seen side by side. The card function stacks a title and rows; the
 * scene puts a header and three cards in the page's column, then asks for the height that the
 * fixed width calls for and takes the shot at that size.
 */
#include "Shots.h"

#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Surfaces.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

// A card of a settings page: its title, then its rows.
GlassCard* card(const QString& title, const QList<QWidget*>& rows) {
    // The card and its rows are made without a parent. A layout passes its widgets on to the
    // widget it belongs to, so the page on the scene's stack deletes them in the end, provided
    // that the caller adds the returned card to a layout.
    auto* card = new GlassCard(12);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    column->addWidget(new CardTitle(title));
    for (QWidget* row : rows)
        column->addWidget(row);
    return card;
}

// A sample page made of every block, to judge them together.
const Registration blocks("settings-blocks", [](Shot& shot) {
    QWidget page;
    settingsScreen(&page);
    // The height and the shot below use the same 560. Less the side margins of 24 it leaves 512
    // for a card, and 480 for the rows within the card's margins of 16.
    page.setFixedWidth(560);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(14);

    auto* header = new SettingsHeader(
        QStringLiteral("Studio"),
        QStringLiteral("Share projects and hand in hours through one folder that every computer "
                       "in the studio mounts."));
    header->setHelp(shot.model(), QStringLiteral("studio-folder"));
    column->addWidget(header);

    auto* sharing = new QCheckBox;
    sharing->setChecked(true);
    auto* name = new QLineEdit(QStringLiteral("Anna's laptop"));
    name->setFixedWidth(180);
    column->addWidget(
        card(QStringLiteral("Studio folder"),
             {new SettingsRow(QStringLiteral("Share with the studio"), sharing,
                              QStringLiteral("Projects arrive by themselves and your hours go in "
                                             "every 10 minutes.")),
              new SettingsRow(QStringLiteral("This computer's name"), name),
              new SettingsFact(QStringLiteral("Folder"),
                               QStringLiteral("/media/anna/studio/Projects/Shared/Vok/2026"),
                               QStringLiteral("folder")),
              new SettingsFact(QStringLiteral("Last handed in"), QStringLiteral("Today, 10:40"),
                               QStringLiteral("checkmark.circle"), &Palette::done),
              new Hint(QStringLiteral("Pick the folder the studio already shares, not a new one "
                                      "inside your own documents."))}));

    auto* badges = new QWidget;
    auto* badgeRow = new QHBoxLayout(badges);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(8);
    // Passes the palette function itself, not a colour it returned; the badge after this one names
    // none and gets the default.
    badgeRow->addWidget(new Badge(QStringLiteral("Shared"), &Palette::done));
    badgeRow->addWidget(new Badge(QStringLiteral("Local")));
    badgeRow->addWidget(new Badge(QStringLiteral("Archived"), &Palette::waiting));
    badgeRow->addWidget(new Badge(QStringLiteral("Offline"), &Palette::wrong));
    // Takes up the rest of the row, so that the badges stay together at the left.
    badgeRow->addStretch(1);
    column->addWidget(
        card(QStringLiteral("Onward"),
             {new ComingLater(QStringLiteral("Accounting export"),
                              QStringLiteral("Hand a month's hours straight to the bookkeeping "
                                             "software.")),
              new ComingLater(QStringLiteral("Calendar"),
                              QStringLiteral("See tracked sessions beside your appointments."),
                              QStringLiteral("calendar")),
              badges}));

    column->addWidget(
        card(QStringLiteral("Deleted sessions"),
             {new EmptyNote(QStringLiteral("trash"), QStringLiteral("Nothing deleted"),
                            QStringLiteral("Sessions you delete wait here for 30 "
                                           "days before they go for good."))}));
    // Brings the layout up to date before heightForWidth is asked, since wrapped texts make the
    // height depend on the width.
    column->activate();
    shot.take(page, {}, QSize(560, page.heightForWidth(560)));
});

} // namespace
} // namespace vok::shots

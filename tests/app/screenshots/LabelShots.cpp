/*
 * Draws the menu bar label in five situations and stacks them on one page for a single picture.
 * The scene changes the shared model step by step, and after each change `row` reads the label's
 * state afresh and adds it as a fixed pixmap with its spoken text. Earlier rows therefore keep
 * their look while the order of the steps decides what later rows show.
 */
#include "Shots.h"

#include "AppSettings.h"
#include "app/MenuBarLabel.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vok::shots {
namespace {

using testing::run;

const Project labelFacade{.serial = QStringLiteral("2024-031"),
                          .name = QStringLiteral("Facade renovation, phase two"),
                          .clientName = QStringLiteral("Harbour Lofts"),
                          .updatedAt = testing::kWednesdayMorning,
                          .createdAt = testing::kWednesdayMorning};

// The tray label as the program draws it, on a bar of the window colour, with its spoken text.
void row(QVBoxLayout* column, const AppModel& model, const QString& what) {
    const MenuBarLabel::State state = MenuBarLabel::stateOf(model);
    auto* label = new QLabel;
    QPixmap picture = QPixmap::fromImage(
        MenuBarLabel::rendered(Symbols::icon(state.symbolName, Palette::primary()), state.caption,
                               26, Palette::primary()));
    // At a ratio of 2 the pixmap is laid out at half its pixel size, so 26 pixels take up 13.
    picture.setDevicePixelRatio(2);
    label->setPixmap(picture);
    auto* spoken = new QLabel(what + QStringLiteral(": ") + state.accessibilityLabel);
    spoken->setFont(uiFont(11));
    column->addWidget(label);
    column->addWidget(spoken);
}

const Registration labels("label", [](Shot& shot) {
    AppModel& model = shot.model();
    testing::addProjects(model, {labelFacade});
    QWidget page;
    page.setFixedWidth(420);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 12, 16, 12);
    row(column, model, QStringLiteral("No session"));
    run(model.start(labelFacade));
    // 725 seconds, or 12:05, pass before the tracker reloads.
    shot.time().advance(12 * 60 + 5);
    model.tracker()->reload();
    model.settings()->setMenuBarStyle(AppSettings::MenuBarStyle::timeAndProject);
    row(column, model, QStringLiteral("Time and project"));
    model.settings()->setTimeFormat(AppSettings::TimeFormat::decimal);
    row(column, model, QStringLiteral("Decimal"));
    model.settings()->setMenuBarStyle(AppSettings::MenuBarStyle::clockOnly);
    row(column, model, QStringLiteral("Clock only"));
    // Settings carry over from row to row: decimal was still on for the clock-only row, so both go
    // back before the pause.
    model.settings()->setMenuBarStyle(AppSettings::MenuBarStyle::time);
    model.settings()->setTimeFormat(AppSettings::TimeFormat::clock);
    model.tracker()->pause(shot.time().now());
    row(column, model, QStringLiteral("Paused"));
    shot.take(page);
});

} // namespace
} // namespace vok::shots

/*
 * Lays out one session as a row of small widgets and paints the hover backdrop behind them. The
 * widgets are made once and refilled: setEntry() sets the texts from an entry and the given moment
 * and hides the parts that have nothing to show, while setHover() stores the look of the backdrop
 * and the actions button. Both come before the row is rendered. fillMenu() puts edit and delete
 * into a menu of the caller's and passes the choice to its callbacks.
 */
#include "app/views/history/SessionLine.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/HistoryTexts.h"
#include "app/views/history/RowMenu.h"
#include "app/views/history/SyncBadge.h"
#include "app/views/history/ToneText.h"
#include "model/DurationText.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

namespace vok {

namespace {

// The actions button's place in the line, drawn as the list says.
class MenuSpot : public QWidget {
public:
    MenuSpot() {
        setFixedSize(RowMenu::width, RowMenu::height);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Until setHover() is called the button is drawn at the hidden strength.
    double opacity = RowMenu::hiddenOpacity;
    bool pointed = false;
    bool pressed = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        RowMenu::paint(painter, rect(), opacity, pointed, pressed, devicePixelRatioF());
    }
};

} // namespace

SessionLine::SessionLine(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("sessionLine"));
    setFixedHeight(rowHeight);
    auto* line = new QHBoxLayout(this);
    // No margin on the right: the actions button must end at the line's edge, because menuRect()
    // computes its place from the width alone.
    line->setContentsMargins(6, 0, 0, 0);
    line->setSpacing(8);

    m_badge = new SyncBadge;
    m_range = new ToneText(&Palette::secondary, digitsFont(13));
    m_range->setObjectName(QStringLiteral("timeRange"));
    m_paused = new ToneText(&Palette::tertiary, uiFont(12));
    m_paused->setObjectName(QStringLiteral("pausedTime"));
    m_task = new TaskLabel({}, 12);
    // The note as NoteText quotes it, cut with an ellipsis to one line.
    m_note = new ToneText(&Palette::secondary, uiFont(13, QFont::Normal, true));
    m_note->setObjectName(QStringLiteral("sessionNote"));
    // The note asks for no width of its own; ToneText cuts it to whatever the layout hands out.
    m_note->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_duration = new ToneText(&Palette::primary, digitsFont(13, QFont::Medium));
    m_duration->setObjectName(QStringLiteral("sessionDuration"));
    // A shared minimum of 56 pixels and trailing alignment keep the durations of different rows in
    // one column.
    m_duration->setTrailing(56);
    for (ToneText* text : {m_range, m_paused, m_duration})
        text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu = new MenuSpot;

    line->addWidget(m_badge);
    line->addWidget(m_range);
    line->addWidget(m_paused);
    line->addWidget(m_task);
    // The note takes what room there is; without one the spacer keeps the rest to the left.
    line->addWidget(m_note, 100);
    line->addStretch(1);
    line->addSpacing(4);
    line->addWidget(m_duration);
    line->addWidget(m_menu);
}

QRect SessionLine::menuRect(int width) {
    // Centred in the row: a button 20 high would start at (28 - 20) / 2 = 4.
    return {width - RowMenu::width, (rowHeight - RowMenu::height) / 2, RowMenu::width,
            RowMenu::height};
}

void SessionLine::setEntry(const TimeEntry& entry, Instant now) {
    m_entry = entry;
    m_badge->setEntry(entry);
    m_range->setText(HistoryTexts::timeRange(entry, QTimeZone::systemTimeZone(), QLocale()));
    const QString paused = HistoryTexts::pausedText(entry, now);
    m_paused->setText(paused);
    // A hidden widget takes neither room nor spacing in the layout, so the parts after it close
    // up.
    m_paused->setVisible(!paused.isEmpty());
    m_task->setTask(entry.task);
    m_task->setVisible(!entry.task.isEmpty());
    // One line, however many the note holds.
    m_note->setText(noteLine(entry.note));
    m_note->setVisible(!entry.note.isEmpty());
    m_duration->setText(coarseString(entry.duration(now)));
}

void SessionLine::setHover(double level, double menuOpacity, bool menuPointed, bool menuPressed) {
    m_hover = level;
    // m_menu is declared as a plain QWidget since MenuSpot is known only in this file; the
    // constructor puts nothing else there, which makes the cast valid.
    auto* spot = static_cast<MenuSpot*>(m_menu);
    spot->opacity = menuOpacity;
    spot->pointed = menuPointed;
    spot->pressed = menuPressed;
}

QString SessionLine::rangeText() const {
    return m_range->text();
}

QString SessionLine::durationText() const {
    return m_duration->text();
}

void SessionLine::fillMenu(QMenu& menu, bool withSymbols, std::function<void()> edit,
                           std::function<void()> remove) {
    QAction* editItem = menu.addAction(QStringLiteral("Edit session…"));
    QAction* removeItem = nullptr;
    if (withSymbols) {
        editItem->setIcon(Symbols::icon(QStringLiteral("square.and.pencil"), Palette::primary()));
        menu.addSeparator();
        removeItem = menu.addAction(Symbols::icon(QStringLiteral("trash"), Palette::wrong()),
                                    QStringLiteral("Delete session"));
    } else {
        removeItem = menu.addAction(QStringLiteral("Delete session"));
    }
    // With the menu as context object the connections end when it is destroyed, and the callbacks
    // with them.
    QObject::connect(editItem, &QAction::triggered, &menu, std::move(edit));
    QObject::connect(removeItem, &QAction::triggered, &menu, std::move(remove));
}

void SessionLine::paintEvent(QPaintEvent*) {
    if (m_hover <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    // The level scales the tint: half hovered gives 0.06 * 0.5 = 0.03.
    painter.fillPath(path, Palette::faded(Palette::primary(), 0.06 * m_hover));
}

} // namespace vok

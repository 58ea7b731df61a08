/*
 * Builds the card for one session and the texts on it. timeRange() and facts() depend only on
 * their arguments, so they can be used without a card; the constructor calls facts() once with the
 * system's clock and zone and turns each row into a pair of labels. Clicks run the callbacks
 * handed in at construction; the card itself neither closes nor changes the session. The icons'
 * colours are set by applyColours(), at the end of construction and again on a palette change.
 */
#include "app/views/history/SessionDetailsCard.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "model/DurationText.h"
#include "support/Calendar.h"
#include "support/DateText.h"
#include "support/Instant.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vok {

QString SessionDetailsCard::timeRange(const TimeEntry& entry, const QLocale& locale,
                                      const QTimeZone& zone) {
    const QString start = timeOfDay(entry.startedAt, locale, zone);
    if (entry.endedAt)
        return start + QStringLiteral(" \u2013 ") + timeOfDay(*entry.endedAt, locale, zone);
    // An open session has no second time, so the start is followed by its state, as in "09:00,
    // paused".
    return start + (entry.isPaused() ? QStringLiteral(", paused") : QStringLiteral(", running"));
}

// The order here is the order on the card. Paused and Note are added only when there is something
// to show, so the list has five to seven rows.
QList<SessionDetailsCard::Fact> SessionDetailsCard::facts(const TimeEntry& entry, Instant now,
                                                          const QLocale& locale,
                                                          const QTimeZone& zone) {
    QList<Fact> rows;
    QString when = dateFromSkeleton(entry.startedAt, u"EEEEdMMMM", locale, zone);
    // dateFromSkeleton() may come back empty; Qt's own format then gives the day, such as "Monday
    // 3 March" in English. The date is taken in `zone`, since one instant can fall on different
    // days in two zones.
    if (when.isEmpty())
        when = locale.toString(Calendar::gregorian(zone).date(entry.startedAt),
                               QStringLiteral("dddd d MMMM"));
    rows.append({QStringLiteral("When"), when});
    rows.append({QStringLiteral("Time"), timeRange(entry, locale, zone)});
    rows.append({QStringLiteral("Duration"), coarseString(entry.duration(now))});
    if (entry.pausedSeconds > 0)
        rows.append({QStringLiteral("Paused"), coarseString(entry.pausedSeconds)});
    if (!entry.note.isEmpty())
        rows.append({QStringLiteral("Note"), entry.note});
    rows.append({QStringLiteral("Tracked on"), entry.machineName});
    rows.append({QStringLiteral("Uploaded"),
                 entry.uploadedAt ? mediumDateShortTime(*entry.uploadedAt, locale, zone)
                                  : QStringLiteral("Not yet")});
    return rows;
}

SessionDetailsCard::SessionDetailsCard(TimeEntry entry, Project project, Action onEdit,
                                       Action onDelete, Action onClose, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_project(std::move(project))
    , m_onEdit(std::move(onEdit))
    , m_onDelete(std::move(onDelete))
    , m_onClose(std::move(onClose)) {
    setObjectName(QStringLiteral("sessionDetails"));
    setFixedWidth(320);

    // Header: the session's own number, the host's project as title.
    const Project own{.serial = m_entry.projectSerial,
                      .name = m_entry.projectName,
                      .clientName = m_entry.clientName,
                      .isActive = true};
    auto* badge = new ProjectBadge(own, ProjectBadge::Size::regular, m_entry.isInternal);
    badge->setObjectName(QStringLiteral("projectBadge"));
    // With a client the card shows two lines, client above project; without one the project's name
    // moves up and no subtitle is made.
    auto* title =
        new QLabel(m_project.clientName.isEmpty() ? m_project.name : m_project.clientName);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(uiFont(13, QFont::DemiBold));
    // Ignored keeps a long name from asking for its full width, which the fixed card could not
    // give.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(title);
    if (!m_project.clientName.isEmpty()) {
        auto* subtitle = new QLabel(m_project.name);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setFont(uiFont(11));
        subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setInk(subtitle, &Palette::secondary);
        titles->addWidget(subtitle);
    }
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    header->addWidget(badge, 0, Qt::AlignVCenter);
    header->addLayout(titles, 1);

    // Facts, as they stand now: the card does not tick.
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(6);
    // The same 78 pixels as the labels' fixed width below. Of the card's 320, 32 go to the
    // margins, 78 to the labels and 10 to the gap, which leaves 200 for the values.
    grid->setColumnMinimumWidth(0, 78);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const Fact& fact : facts(m_entry, Clock::now(), QLocale(), QTimeZone::systemTimeZone())) {
        auto* label = new QLabel(fact.label);
        label->setObjectName(QStringLiteral("factLabel"));
        label->setFont(uiFont(12));
        label->setFixedWidth(78);
        setInk(label, &Palette::secondary);
        auto* value = new QLabel(fact.value);
        value->setObjectName(QStringLiteral("factValue"));
        value->setFont(uiFont(12));
        value->setWordWrap(true);
        // QLabel would otherwise guess the format, and a note that looks like HTML would be shown
        // as markup rather than as typed.
        value->setTextFormat(Qt::PlainText);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Top alignment keeps the label level with the first line when a long value wraps.
        grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }

    // Buttons.
    m_edit = new GlassButton(QStringLiteral("Edit\u2026"), true);
    m_edit->setObjectName(QStringLiteral("editButton"));
    m_delete = new GlassButton(QStringLiteral("Delete"));
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    auto* close = new GlassButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    for (GlassButton* button : {m_edit, m_delete, close}) {
        button->setFont(uiFont(12));
        button->setAutoDefault(false);
    }
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_edit);
    buttons->addWidget(m_delete);
    buttons->addStretch(1);
    buttons->addWidget(close);
    // A callback may be empty, and calling an empty std::function throws, hence the checks here
    // and in the two below.
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_onEdit)
            m_onEdit();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });

    // Installing the layout on the card makes it the parent of the widgets created above without
    // one, which then live and die with it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addLayout(header);
    column->addWidget(new Divider);
    column->addLayout(grid);
    column->addLayout(buttons);
    // Last, because applyColours() uses m_edit and m_delete without a check.
    applyColours();
}

void SessionDetailsCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGlassSurface(painter, rect(), 12);
}

void SessionDetailsCard::changeEvent(QEvent* event) {
    // Palette::wrong() was read when the icons were made, so it has to be read again for the new
    // palette.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
    QWidget::changeEvent(event);
}

void SessionDetailsCard::applyColours() {
    m_edit->setIcon(Symbols::icon(QStringLiteral("square.and.pencil"), QColor(Qt::white)));
    m_delete->setForeground(Palette::wrong());
    m_delete->setIcon(Symbols::icon(QStringLiteral("trash"), Palette::wrong()));
}

} // namespace vok

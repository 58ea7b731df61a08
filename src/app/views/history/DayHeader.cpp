#include "app/views/history/DayHeader.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Symbols.h"
#include "app/views/history/HistoryTexts.h"
#include "model/DurationText.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>

namespace vok {

namespace {

constexpr int inset = 12;
constexpr int gap = 8;
constexpr int chevronWidth = 10;
constexpr int labelGap = 7;

QFont dateFont() {
    return uiFont(13, QFont::DemiBold);
}
QFont summaryFont() {
    return uiFont(12);
}
QFont totalFont() {
    return digitsFont(13, QFont::Medium);
}

// The open-day arrow: a plain symbol button.
class OpenDayButton : public QAbstractButton {
public:
    explicit OpenDayButton(QWidget* parent)
        : QAbstractButton(parent) {
        setObjectName(QStringLiteral("openDayButton"));
        setToolTip(QStringLiteral("Open this day on its own"));
        setAccessibleName(QStringLiteral("Open this day on its own"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int side = 11;
        painter.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2),
                           Symbols::pixmap(QStringLiteral("arrow.up.right"), side,
                                           isDown() ? Palette::primary() : Palette::secondary(),
                                           devicePixelRatioF()));
    }
};

} // namespace

DayFoldButton::DayFoldButton(QWidget* parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("foldButton"));
    setFocusPolicy(Qt::TabFocus);
}

void DayFoldButton::setDay(const QString& date, const QString& summary, bool folded) {
    m_date = date;
    m_summary = summary;
    m_folded = folded;
    const QString help = folded ? QStringLiteral("Show this day") : QStringLiteral("Hide this day");
    setToolTip(help);
    setAccessibleDescription(help);
    setAccessibleName(date);
    update();
}

QString DayFoldButton::chevronSymbol() const {
    return m_folded ? QStringLiteral("chevron.right") : QStringLiteral("chevron.down");
}

QSize DayFoldButton::sizeHint() const {
    int width = chevronWidth + labelGap + QFontMetrics(dateFont()).horizontalAdvance(m_date);
    if (m_folded)
        width += labelGap + QFontMetrics(summaryFont()).horizontalAdvance(m_summary);
    return {width, 18};
}

QSize DayFoldButton::minimumSizeHint() const {
    return {40, 18};
}

void DayFoldButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int side = 10;
    int x = 0;
    painter.drawPixmap(
        QPoint(x, (height() - side) / 2),
        Symbols::pixmap(chevronSymbol(), side, Palette::secondary(), devicePixelRatioF()));
    x += chevronWidth + labelGap;
    const QFontMetrics dateMetrics(dateFont());
    painter.setFont(dateFont());
    painter.setPen(Palette::primary());
    const QString date = dateMetrics.elidedText(m_date, Qt::ElideRight, qMax(0, width() - x));
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, date);
    if (!m_folded)
        return;
    x += dateMetrics.horizontalAdvance(date) + labelGap;
    painter.setFont(summaryFont());
    painter.setPen(Palette::tertiary());
    painter.drawText(QRect(x, 0, qMax(0, width() - x), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_summary);
}

DayHeader::DayHeader(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("dayHeader"));
    setFixedHeight(headerHeight);
    m_fold = new DayFoldButton(this);
    m_openDay = new OpenDayButton(this);
    connect(m_fold, &QAbstractButton::clicked, this, [this] { Q_EMIT foldRequested(m_day); });
    connect(m_openDay, &QAbstractButton::clicked, this, [this] { Q_EMIT openDayRequested(m_day); });
}

void DayHeader::setDay(Instant day, const QList<TimeEntry>& entries, Instant now, bool folded) {
    m_day = day;
    double total = 0;
    for (const TimeEntry& entry : entries)
        total += entry.duration(now);
    m_total = coarseString(total);
    m_fold->setDay(HistoryTexts::dayHeaderDate(day, QTimeZone::systemTimeZone(), QLocale()),
                   HistoryTexts::projectCount(entries), folded);
    resizeEvent(nullptr);
    update();
}

void DayHeader::resizeEvent(QResizeEvent*) {
    const int totalWidth = QFontMetrics(totalFont()).horizontalAdvance(m_total) + 2;
    const int openX = width() - inset - totalWidth - gap - 18;
    m_openDay->setGeometry(openX, (height() - 18) / 2, 18, 18);
    m_fold->setGeometry(inset, (height() - 18) / 2, qMax(0, openX - gap - inset), 18);
}

void DayHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, 10, 10);
    // Opaque under the material, so the cards that scroll beneath a pinned header stay hidden.
    painter.fillPath(path, palette().color(QPalette::Window));
    painter.fillPath(path, Palette::material());
    painter.setPen(QPen(Palette::separator(), 1));
    painter.drawPath(path);
    painter.setFont(totalFont());
    painter.setPen(Palette::secondary());
    painter.drawText(rect().adjusted(inset, 0, -inset, 0), Qt::AlignRight | Qt::AlignVCenter,
                     m_total);
}

} // namespace vok

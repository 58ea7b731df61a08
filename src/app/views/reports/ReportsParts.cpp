/*
 * Draws the small widgets a report is put together from: a heading, a warning, a rounded box, a
 * headline number and a spinner. The setters of WarningLine and FigureView keep the spoken name in
 * step with the painted text. Show and hide events drive the rest: WarningLine uses them to decide
 * when to speak, and Spinner to start and stop its timer.
 */
#include "app/views/reports/ReportsParts.h"
#include "app/views/components/Accessibility.h"

#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>

namespace vok {

// --- SectionLabel ---

SectionLabel::SectionLabel(const QString& text, QWidget* parent)
    : QLabel(parent) {
    setObjectName(QStringLiteral("sectionLabel"));
    setTextFormat(Qt::PlainText);
    setFont(headingFont());
    setInk(this, &Palette::secondary);
    setHeading(text);
}

// Upper-casing cannot be undone, as with "Straße", which becomes "STRASSE", so the original is
// kept apart for heading().
void SectionLabel::setHeading(const QString& text) {
    m_heading = text;
    setText(text.toUpper());
}

QFont SectionLabel::headingFont() {
    QFont font = uiFont(11, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// --- WarningLine ---

WarningLine::WarningLine(QWidget* parent)
    : NoteLine(QStringLiteral("exclamationmark.triangle"), {}, &Palette::waiting,
               {.symbolPixels = 14, .symbolFrame = 0}, parent)
    , m_note(new ReaderNote(this)) {
    setFocusPolicy(Qt::TabFocus);
    // Room for the ring round the sentence.
    layout()->setContentsMargins(4, 3, 4, 3);
    // Read as one text, named by its sentence, wherever the focus meets it.
    readAsMessage(this, false);
    // The line itself carries the sentence as its name; were the label and the symbol left to
    // readers as well, the warning could be met more than once.
    hideFromReaders(label());
    if (auto* symbol = findChild<QWidget*>(QStringLiteral("symbol")))
        hideFromReaders(symbol);
}

// An unchanged text returns early, so refreshing the report does not repeat a warning already
// said. For a new text m_said is cleared first: if the line is hidden now, the next showEvent says
// it.
void WarningLine::setText(const QString& text) {
    if (text == this->text())
        return;
    NoteLine::setText(text);
    setSpokenName(this, text);
    m_said = false;
    if (isVisible())
        say();
}

// A window the desktop restores shows its parts again: no news.
void WarningLine::showEvent(QShowEvent* event) {
    NoteLine::showEvent(event);
    if (!event->spontaneous() && !m_said)
        say();
}

void WarningLine::hideEvent(QHideEvent* event) {
    NoteLine::hideEvent(event);
    // Hiding by the program ends the showing, so the next show speaks again. A hide from the
    // desktop, such as minimising, keeps the flag.
    if (!event->spontaneous())
        m_said = false;
}

// When the text is empty or the window is not visible, m_said stays false, so a later show or a
// new text gets another chance to be said.
void WarningLine::say() {
    if (text().isEmpty() || !window()->isVisible())
        return;
    m_said = true;
    m_note->say(text());
}

void WarningLine::paintEvent(QPaintEvent* event) {
    NoteLine::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    // Drawn after the base class so that it lies on top, and inset by one pixel to keep the stroke
    // within the widget.
    paintFocusMark(painter, QRectF(rect()).adjusted(1, 1, -1, -1), 6);
}

// --- ReportBox ---

ReportBox::ReportBox(QWidget* parent)
    : QFrame(parent) {}

// The painter belongs to the caller, and FigureView goes on drawing with it, so the antialiasing
// hint is undone by save and restore.
void ReportBox::paintBackground(QPainter& painter, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, 10, 10);
    painter.fillPath(path, Palette::faded(Palette::quaternary(), 0.3));
    painter.restore();
}

void ReportBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintBackground(painter, rect());
}

// --- FigureView ---

namespace {
constexpr int kFigureMinWidth = 96;
constexpr int kFigurePadX = 14;
constexpr int kFigurePadY = 10;
} // namespace

FigureView::FigureView(bool isLead, QWidget* parent)
    : QWidget(parent)
    , m_isLead(isLead) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FigureView::setFigure(const QString& value, const QString& label) {
    if (value == m_value && label == m_label)
        return;
    // Compared before m_value is overwritten. Despite its name it is also true for a narrower
    // value, since the layout has to give the space back.
    const bool wider = QFontMetrics(valueFont()).horizontalAdvance(value) !=
                       QFontMetrics(valueFont()).horizontalAdvance(m_value);
    m_value = value;
    m_counting.setText(value);
    m_label = label;
    setSpokenName(this, value + u' ' + label);
    if (wider)
        updateGeometry();
    update();
}

// Measuring and painting both take the font from here, so the size hint fits the digits drawn.
QFont FigureView::valueFont() const {
    return digitsFont(m_isLead ? 27 : 21, QFont::DemiBold);
}

// With a value 60 wide and a shorter caption, 60 + 28 + 2 = 90 is raised to the minimum of 96; a
// value 80 wide gives 110. The height adds up the same paddings and one-pixel gap that paintEvent
// uses.
QSize FigureView::sizeHint() const {
    const QFontMetrics value(valueFont());
    const QFontMetrics label(uiFont(12.5));
    const int width = qMax(value.horizontalAdvance(m_value), label.horizontalAdvance(m_label));
    return {qMax(kFigureMinWidth, width + 2 * kFigurePadX + 2),
            value.height() + 1 + label.height() + 2 * kFigurePadY};
}

void FigureView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ReportBox::paintBackground(painter, rect());
    const QFontMetrics value(valueFont());
    const QFontMetrics label(uiFont(12.5));
    painter.setFont(valueFont());
    painter.setPen(Palette::primary());
    const int x = kFigurePadX;
    m_counting.draw(painter, QRect(x, kFigurePadY, width() - 2 * kFigurePadX, value.height()),
                    Qt::AlignLeft);
    painter.setFont(uiFont(12.5));
    painter.setPen(Palette::secondary());
    painter.drawText(
        QRect(x, kFigurePadY + value.height() + 1, width() - 2 * kFigurePadX, label.height()),
        Qt::AlignLeft | Qt::AlignVCenter, m_label);
}

// --- Spinner ---

namespace {
constexpr int kSpokes = 12;
}

Spinner::Spinner(int size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Spinner::showEvent(QShowEvent* event) {
    // Zero means no timer is running. Without this check a second show event would start another
    // timer and lose the id of the first, which could then not be stopped.
    if (!m_timer)
        m_timer = startTimer(80);
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    QWidget::hideEvent(event);
}

void Spinner::timerEvent(QTimerEvent*) {
    // Twelve steps of 80 ms make one turn in just under a second.
    m_step = (m_step + 1) % kSpokes;
    update();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin in the centre, each spoke is the same upright line, and the rotation adds up
    // from one spoke to the next.
    painter.translate(width() / 2.0, height() / 2.0);
    const double radius = m_size / 2.0;
    const QColor ink = Palette::secondary();
    for (int i = 0; i < kSpokes; ++i) {
        // The spoke at the step is darkest; those behind it fade.
        const int age = (m_step - i + kSpokes) % kSpokes;
        // At step 2, spoke 2 has age 0 and factor 1.0, spoke 1 has age 1 and 0.93, and spoke 3 has
        // age 11 and 0.23. Adding kSpokes before the remainder keeps the age from going negative.
        painter.setPen(QPen(Palette::faded(ink, 1.0 - 0.07 * age), m_size / 11.0, Qt::SolidLine,
                            Qt::RoundCap));
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.rotate(360.0 / kSpokes);
    }
}

} // namespace vok

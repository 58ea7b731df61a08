/*
 * Draws and assembles the small shared controls and texts: slim scroll bars, field boxes, notes
 * and the task capsule. paintField() gives FieldButton and RoundedField the same box; only the
 * button adds a tint, which follows its hover state from the enter and leave events through ease()
 * to the next paint. Note texts pass through plain string helpers that add quotes and, for a
 * single line, replace line breaks.
 */
#include "app/views/components/Styles.h"

#include "app/views/components/Accessibility.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Motion.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vok {

void styleSlimScrollBar(QScrollBar* bar) {
    // The colour is written into the style sheet as numbers, so a later palette change shows only
    // after another call.
    const QColor handle = Palette::tertiary();
    bar->setStyleSheet(
        QStringLiteral("QScrollBar:vertical { width: 8px; background: transparent; margin: 2px; }"
                       "QScrollBar::handle:vertical { background: rgba(%1, %2, %3, %4); "
                       "border-radius: 2px; min-height: 24px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical "
                       "{ height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical "
                       "{ background: transparent; }")
            .arg(handle.red())
            .arg(handle.green())
            .arg(handle.blue())
            .arg(handle.alpha()));
}

namespace {

constexpr double fieldRadius = 12;

QPainterPath fieldPath(const QRectF& rect) {
    QPainterPath path;
    // Set in by half a pixel so that the 1-pixel edge, centred on the path, stays inside: in a box
    // 36 high it covers 0 to 36.
    path.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), fieldRadius, fieldRadius);
    return path;
}

// The field's box: the quaternary fill, then the caller's tint, then the hairline edge.
void paintField(QPainter& painter, const QRectF& rect, double tint) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = fieldPath(rect);
    // The tint lies under the faded quaternary fill, and the edge comes last so that no fill
    // covers its inner half.
    if (tint > 0)
        painter.fillPath(path, Palette::faded(Palette::primary(), tint));
    painter.fillPath(path, Palette::faded(Palette::quaternary(), 0.4));
    painter.setPen(QPen(Palette::faded(Palette::separator(), 0.7), 1));
    painter.drawPath(path);
}

} // namespace

Divider::Divider(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("divider"));
    hideFromReaders(this);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::separator());
}

FieldButton::FieldButton(QWidget* content, QWidget* parent)
    : QAbstractButton(parent) {
    setAttribute(Qt::WA_Hover);
    setFixedHeight(36);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    if (content)
        setContent(content);
}

// Takes a non-null widget other than the one already held, since that one is scheduled for
// deletion. The old content goes only once control is back in the event loop.
void FieldButton::setContent(QWidget* content) {
    if (m_content)
        m_content->deleteLater();
    m_content = content;
    // The whole box is the button: clicks on the content reach it.
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout()->addWidget(content);
}

// Disabled outranks pressed, and pressed outranks hovering.
double FieldButton::tint(bool enabled, bool pressed, bool hovering) {
    if (!enabled)
        return 0;
    if (pressed)
        return 0.12;
    return hovering ? 0.06 : 0;
}

QSize FieldButton::sizeHint() const {
    const QSize content = m_content ? m_content->sizeHint() : QSize();
    // The 24 is the layout's two side margins of 12.
    return {content.width() + 24, 36};
}

void FieldButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacity(isEnabled()));
    // Pressing shows at full strength at once, while the hover tint scales with the animation:
    // halfway it is 0.06 × 0.5 = 0.03. The hovering argument is fixed to true so that the tint can
    // still fade after the pointer has left.
    const double tinted =
        isDown() ? tint(isEnabled(), true, m_hovering) : tint(isEnabled(), false, true) * m_hover;
    paintField(painter, rect(), tinted);
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), fieldRadius);
}

// m_hovering flips at once; m_hover travels to 1 or 0 from wherever it stands, so leaving midway
// does not make the tint jump.
void FieldButton::ease(bool hovering) {
    m_hovering = hovering;
    const Motion motion = movesOnScreen(this) ? Motion::easeOut(0.12) : Motion::none();
    animate(this, "hover", m_hover, hovering ? 1.0 : 0.0, motion, [this](const QVariant& at) {
        m_hover = at.toDouble();
        update();
    });
}

void FieldButton::enterEvent(QEnterEvent* event) {
    ease(true);
    QAbstractButton::enterEvent(event);
}

void FieldButton::leaveEvent(QEvent* event) {
    ease(false);
    QAbstractButton::leaveEvent(event);
}

void FieldButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange && m_content) {
        // The content fades with the box.
        m_content->setEnabled(isEnabled());
    }
    QAbstractButton::changeEvent(event);
}

RoundedField::RoundedField(int height, bool monospaced, QWidget* content, QWidget* parent)
    : QFrame(parent)
    , m_content(content) {
    // With no content the field makes its own line edit. A given line edit gets the same treatment
    // through the cast, and for another widget m_lineEdit is null.
    if (!m_content) {
        m_lineEdit = new QLineEdit;
        m_content = m_lineEdit;
    } else {
        m_lineEdit = qobject_cast<QLineEdit*>(content);
    }
    QFont font = monospaced ? QFont(QStringLiteral("monospace")) : uiFont(14);
    font.setPixelSize(14);
    // Asks for another fixed-width font where no family goes by that name.
    if (monospaced)
        font.setStyleHint(QFont::Monospace);
    m_content->setFont(font);
    if (m_lineEdit) {
        m_lineEdit->setFrame(false);
        m_lineEdit->setAttribute(Qt::WA_MacShowFocusRect, false);
        // The line edit would otherwise fill its background over the box painted behind it.
        QPalette palette = m_lineEdit->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_lineEdit->setPalette(palette);
    }
    setFixedHeight(height);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(m_content);
    setFocusProxy(m_content);
}

void RoundedField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintField(painter, rect(), 0);
}

PillButton::PillButton(const QString& title, bool isDestructive, QWidget* parent)
    : GlassButton(title, false, parent)
    , m_destructive(isDestructive) {
    setCornerRadius(12);
    setFont(uiFont(14, QFont::Medium));
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (isDestructive)
        setForeground(&Palette::wrong);
}

GlassGroup::GlassGroup(int spacing, QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(spacing);
}

NoteList::NoteList(const QStringList& items, double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    setItems(items);
}

void NoteList::setItems(const QStringList& items) {
    m_items = items;
    auto* column = static_cast<QVBoxLayout*>(layout());
    // takeAt() hands over the item but not its widget, so both are deleted; a row takes its two
    // labels with it.
    while (QLayoutItem* old = column->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (const QString& item : items) {
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(7);
        auto* bullet = new QLabel(QStringLiteral("•"));
        auto* text = new QLabel(item);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        for (QLabel* label : {bullet, text})
            label->setFont(uiFont(m_size));
        // Keeps the bullet beside the first line when the item wraps.
        line->addWidget(bullet, 0, Qt::AlignTop);
        line->addWidget(text, 1);
        column->addWidget(row);
    }
}

// An empty note stays empty instead of becoming a pair of quotes.
QString noteText(const QString& note) {
    return note.isEmpty() ? QString() : QStringLiteral("“%1”").arg(note);
}

// Each break becomes one space, so two line feeds in a row leave two spaces, and CR LF leaves one.
QString oneLine(const QString& text) {
    // Every way a line can end: CR LF as one, then CR, LF, NEL, the line and paragraph
    // separators, and the vertical tab and form feed a paste may bring.
    static const QRegularExpression breaks(
        QStringLiteral("\\r\\n|[\\r\\n\\x{0B}\\x{0C}\\x{85}\\x{2028}\\x{2029}]"));
    QString line = text;
    return line.replace(breaks, QStringLiteral(" "));
}

QString noteLine(const QString& note) {
    return noteText(oneLine(note));
}

NoteText::NoteText(const QString& note, double size, QWidget* parent)
    : QLabel(parent) {
    setFont(uiFont(size, QFont::Normal, true));
    setTextFormat(Qt::PlainText);
    setInk(this, &Palette::secondary);
    setNote(note);
}

// Keeps the note's line breaks, unlike noteLine().
void NoteText::setNote(const QString& note) {
    setText(noteText(note));
}

TaskLabel::TaskLabel(const QString& task, double size, QWidget* parent)
    : QWidget(parent)
    , m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setTask(task);
}

// The spoken name, the size and the picture all depend on the task, so each is renewed here.
void TaskLabel::setTask(const QString& task) {
    m_task = task;
    setSpokenName(this, spokenLabelOf(task));
    updateGeometry();
    update();
}

QString TaskLabel::spokenLabelOf(const QString& task) {
    return QStringLiteral("Task, %1").arg(task);
}

QSize TaskLabel::sizeHint() const {
    const QFontMetrics metrics(uiFont(m_size, QFont::Medium));
    // Side margins of 7, the symbol, a gap of 4, the text and 2 spare pixels: a symbol of 12 and a
    // text of 50 give 82. paintEvent() then has 52 for the text, so it is cut only when the label
    // is made narrower.
    const int width = 7 + qRound(symbolSize()) + 4 + metrics.horizontalAdvance(m_task) + 2 + 7;
    return {width, metrics.height() + 4};
}

void TaskLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box = QRectF(rect());
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Palette::faded(Palette::quaternary(), 0.5));
    const int symbol = qRound(symbolSize());
    const QColor ink = Palette::secondary();
    painter.drawPixmap(QPoint(7, (height() - symbol) / 2),
                       Symbols::pixmap(QStringLiteral("tag"), symbol, ink, devicePixelRatioF()));
    const QFont font = uiFont(m_size, QFont::Medium);
    painter.setFont(font);
    painter.setPen(ink);
    // Repeats the sums of sizeHint(); the two have to change together.
    const QRect text(7 + symbol + 4, 0, width() - (7 + symbol + 4) - 7, height());
    painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetrics(font).elidedText(m_task, Qt::ElideRight, text.width()));
}

} // namespace vok

/*
 * Draws buttons that look like links and opens help answers in a popup below them. A HelpLink
 * looks its topic up once, when it is made, and builds its HelpPopover at the first press; later
 * presses reuse it. However the popover goes away, its hideEvent() emits closed(), which the link
 * passes on as openChanged(false).
 */
#include "app/views/components/HelpLink.h"

#include "app/model/AppModel.h"
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "model/HelpBook.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

namespace vok {

// Takes the focus from the Tab key but not from a click. The fixed size policy holds the button to
// its sizeHint(), so the clickable area is no wider than the text.
LinkButton::LinkButton(const QString& text, double size, QFont::Weight weight, QWidget* parent)
    : QAbstractButton(parent) {
    setText(text);
    setFont(uiFont(size, weight));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize LinkButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // The 2 extra pixels are the 1 pixel inset on each side in paintEvent(): text 80 wide and 15
    // high gives 82 by 17.
    return {metrics.horizontalAdvance(text()) + 2, metrics.height() + 2};
}

void LinkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = Palette::action();
    // Disabled is tested first and so wins over pressed; a disabled link is not underlined either,
    // even under the pointer.
    if (!isEnabled())
        ink = Palette::faded(Palette::secondary(), 0.8);
    else if (isDown())
        ink = ink.darker(125);
    QFont font = this->font();
    font.setUnderline(isEnabled() && m_hovering);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 3);
}

void LinkButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void LinkButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// The content's width is fixed so that the wrapped text has a definite height, which popUnder()
// needs to place the popup.
HelpPopover::HelpPopover(AppModel& model, const HelpTopic& topic, QWidget* parent)
    : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
    , m_content(new QWidget(this)) {
    setObjectName(QStringLiteral("helpPopover"));
    // The click that closes the popover on its own link must not open it again.
    setAttribute(Qt::WA_NoMouseReplay);
    m_content->setObjectName(QStringLiteral("helpPopoverContent"));
    m_content->setFixedWidth(contentWidth);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(10);
    auto* question = new QLabel(topic.question);
    question->setObjectName(QStringLiteral("question"));
    question->setTextFormat(Qt::PlainText);
    question->setWordWrap(true);
    question->setFont(uiFont(14, QFont::DemiBold));
    column->addWidget(question);
    auto* answer = new HelpAnswer(model, topic, 13, true);
    answer->setObjectName(QStringLiteral("helpAnswer"));
    column->addWidget(answer);
    column->addWidget(new Divider);
    auto* allHelp = new LinkButton(QStringLiteral("All help…"), 12);
    allHelp->setObjectName(QStringLiteral("allHelpButton"));
    // The id is copied because the topic is only a reference, which need not outlive the
    // constructor, while the click comes later.
    const QString id = topic.id;
    connect(allHelp, &QAbstractButton::clicked, this, [this, &model, id] {
        close();
        model.openHelp(id);
    });
    column->addWidget(allHelp, 0, Qt::AlignLeft);

    auto* frame = new QVBoxLayout(this);
    // Leaves one pixel free all round for the edge that paintEvent() draws.
    frame->setContentsMargins(1, 1, 1, 1);
    frame->addWidget(m_content);
}

void HelpPopover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(Palette::separator());
    // Half a pixel inwards puts the one pixel line on the middle of the outermost pixels, so it is
    // neither cut off nor blurred.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void HelpPopover::popUnder(QWidget* anchor) {
    // The size must be settled first, as all the positions below are worked out from it.
    adjustSize();
    QPoint at =
        anchor->mapToGlobal(QPoint(anchor->width() / 2 - this->width() / 2, anchor->height() + 4));
    if (QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the popup within the screen's sides. The inner qMax keeps the upper bound from
        // dropping below the lower one on a screen narrower than the popup; it then starts at the
        // left edge.
        at.setX(qBound(room.left(), at.x(), qMax(room.left(), room.right() - this->width())));
        // No room below: above the link instead.
        if (at.y() + height() > room.bottom())
            at.setY(anchor->mapToGlobal(QPoint()).y() - height() - 4);
        // Comes last, so when there is too little room both below and above, the top with the
        // question stays in view.
        at.setY(qMax(room.top(), at.y()));
    }
    move(at);
    show();
}

// Runs for a click outside as well as for close(), so closed() needs no other place to be emitted.
void HelpPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    Q_EMIT closed();
}

HelpLink::HelpLink(AppModel& model, const QString& topicId, const QString& label, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_topicId(topicId)
    , m_topic(HelpBook::topic(topicId)) {
    setObjectName(QStringLiteral("helpLink"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (!m_topic) {
        // Hidden explicitly, so that showing the parent does not show it. m_button stays null in
        // this case, and button() returns null.
        QWidget::setVisible(false);
        return;
    }
    m_button = new LinkButton(label, 12);
    m_button->setObjectName(QStringLiteral("helpLinkButton"));
    m_button->setToolTip(m_topic->question);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &HelpLink::toggle);
}

bool HelpLink::isOpen() const {
    return m_popover && m_popover->isVisible();
}

void HelpLink::toggle() {
    if (!m_topic)
        return;
    if (isOpen()) {
        // No signal is emitted here: closing hides the popover, and its closed() leads to
        // openChanged(false).
        m_popover->close();
        return;
    }
    if (!m_popover) {
        m_popover = new HelpPopover(m_model, *m_topic, this);
        // Connected only when the popover is made; connecting at each press would repeat the
        // signal.
        connect(m_popover, &HelpPopover::closed, this, [this] { Q_EMIT openChanged(false); });
    }
    m_popover->popUnder(m_button);
    Q_EMIT openChanged(true);
}

// Without a topic a request to show is turned into hiding, so a caller cannot bring up an empty
// link.
void HelpLink::setVisible(bool visible) {
    QWidget::setVisible(visible && m_topic);
}

} // namespace vok

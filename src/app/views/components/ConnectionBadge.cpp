/*
 * Shows the state of the studio connection as a coloured dot, a short label and, on request, the
 * connection's title. A change in the model or the settings runs refresh(), which stores the new
 * connection and updates the text, tooltip and spoken name; paintEvent() then draws from that
 * stored connection. The size methods and paintEvent() share the same offsets and the same test
 * for moving the title under the label, so they must be changed together.
 */
#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/Accessibility.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"

#include <QPainter>
#include <QPointer>
#include <QRadialGradient>

namespace vok {

namespace {

constexpr double dotSize = 7;
// How far the glow reaches beyond the dot's edge. The dot's centre lies at 3 + 3.5 = 6.5 and the
// glow's radius is 3.5 + 3 = 6.5, so it just touches the left edge; a larger value needs a larger
// inset.
constexpr double glowRadius = 3;
constexpr int gap = 6;
// Room for the glow left of the dot.
constexpr int inset = 3;

} // namespace

// Runs `changed` after anything the connection is judged by has changed. One event may raise
// several of these signals, so `changed` should cost little when nothing is new, as refresh()
// does. The connections made here end with `receiver`.
void watchConnection(AppModel& model, QObject* receiver, std::function<void()> changed) {
    for (auto signal : {&AppModel::administrationChanged, &AppModel::administrationsChanged,
                        &AppModel::shareErrorChanged, &AppModel::shareSummaryChanged,
                        &AppModel::isSharingChanged, &AppModel::lastSharedAtChanged})
        QObject::connect(&model, signal, receiver, changed);

    // The studio settings belong to the open books: follow the ones open now.
    auto* books = new BooksFollower(model, receiver);
    for (auto signal :
         {&AppSettings::sharedSyncEnabledChanged, &AppSettings::sharedFolderPathChanged,
          &AppSettings::sharedVolumeAddressChanged})
        books->onSettings(signal, changed);
    books->afterSettingsSwitch(changed);
}

// Turns a connection into its words and colours. Colours are asked of Palette at each call, which
// is why paintEvent() calls this again instead of keeping a Look.
ConnectionBadge::Look ConnectionBadge::look(const Connection& connection) {
    switch (connection.kind) {
    case Connection::Kind::shareReachable:
        return {QStringLiteral("ONLINE"), QStringLiteral("Projects are in step with the studio."),
                Palette::done(), Qt::transparent, Palette::secondary()};
    case Connection::Kind::shareUnreachable:
        // The error opens the sentence and the fixed text follows after a space, so the error has
        // to be a full sentence with its own full stop. This is the one state with a visible glow.
        return {QStringLiteral("OFFLINE"),
                connection.error +
                    QStringLiteral(" Time is still being tracked and saved on this computer."),
                Palette::wrong(), Palette::faded(Palette::wrong(), 0.7), Palette::wrong()};
    case Connection::Kind::shareChecking:
        return {QStringLiteral("CHECKING"),
                QStringLiteral("Looking for the studio folder. Time is tracked and saved on this "
                               "computer meanwhile."),
                Palette::secondary(), Qt::transparent, Palette::secondary()};
    case Connection::Kind::localOnly:
        // Leaves the switch for the return below it, which also gives a value to the compiler for
        // a kind not listed.
        break;
    }
    return {QStringLiteral("LOCAL"),
            QStringLiteral("Everything is saved here. Set up a studio folder to share projects."),
            Palette::secondary(), Qt::transparent, Palette::secondary()};
}

ConnectionBadge::ConnectionBadge(AppModel& model, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model) {
    setObjectName(QStringLiteral("connectionBadge"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setInteractive(true);
    watchConnection(model, this, [this] { refresh(); });
    // Fills in the first label, since the connections above only react to later changes.
    refresh();
}

void ConnectionBadge::setShowsDetail(bool showsDetail) {
    if (m_showsDetail == showsDetail)
        return;
    m_showsDetail = showsDetail;
    // The title counts towards the ideal width, so the layout has to ask again.
    updateGeometry();
    update();
}

// When off, clicks go to the widget underneath and Tab passes the badge by. When on, Tab reaches
// it, but a click does not take the focus.
void ConnectionBadge::setInteractive(bool interactive) {
    m_interactive = interactive;
    setAttribute(Qt::WA_TransparentForMouseEvents, !interactive);
    setFocusPolicy(interactive ? Qt::TabFocus : Qt::NoFocus);
    if (interactive)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void ConnectionBadge::refresh() {
    const Connection connection = m_model.connection();
    // The empty text marks the first call: the model's connection may equal the initial
    // m_connection, and the badge would then stay blank.
    if (connection == m_connection && !text().isEmpty())
        return;
    m_connection = connection;
    const Look look = ConnectionBadge::look(connection);
    setText(look.label);
    setToolTip(QStringLiteral("%1. %2").arg(connection.title(), look.sentence));
    setSpokenName(this, QStringLiteral("%1. %2").arg(look.label, look.sentence));
    updateGeometry();
    update();
}

QFont ConnectionBadge::labelFont() const {
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

QFont ConnectionBadge::detailFont() const {
    return uiFont(11);
}

int ConnectionBadge::labelWidth() const {
    // Two pixels more than the measured text; paintEvent() takes them back when it places the
    // title beside the label.
    return QFontMetrics(labelFont()).horizontalAdvance(text()) + 2;
}

// True when the title is shown but does not fit beside the label. sizeHint() always answers for
// the one-line form, so it must not depend on this test, or the two would call each other without
// end.
bool ConnectionBadge::titleBelow(int width) const {
    return m_showsDetail && width < sizeHint().width();
}

QRect ConnectionBadge::titleBelowRect(int width) const {
    // Under the label, from where the label starts, wrapped at spaces rather than cut off.
    const int textX = inset + int(dotSize) + gap;
    const int top = QFontMetrics(labelFont()).height() + 3;
    // At least 1 wide even when the badge is narrower than the text's start at 3 + 7 + 6 = 16, and
    // tall enough not to limit the number of wrapped lines.
    const QRect room(textX, top, qMax(1, width - textX), QWIDGETSIZE_MAX / 2);
    return QFontMetrics(detailFont())
        .boundingRect(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_connection.title());
}

int ConnectionBadge::heightForWidth(int width) const {
    if (!titleBelow(width))
        return sizeHint().height();
    // QRect::bottom() is one less than the real lower edge, hence the 1; the 3 is the margin
    // below. With a label 13 high the title starts at 16, and if it wraps to 28 high, bottom() is
    // 43 and the badge 47.
    return titleBelowRect(width).bottom() + 1 + 3;
}

QSize ConnectionBadge::sizeHint() const {
    const QFontMetrics label(labelFont());
    const QFontMetrics detail(detailFont());
    // With a label measuring 40 and a title of 120 the width is 16 + 42 + 6 + 120 + 1 = 185; at
    // 184 the title moves below.
    int width = inset + int(dotSize) + gap + labelWidth();
    int height = label.height();
    if (m_showsDetail) {
        width += gap + detail.horizontalAdvance(m_connection.title()) + 1;
        height = qMax(height, detail.height());
    }
    return {width, height + 6};
}

QSize ConnectionBadge::minimumSizeHint() const {
    // The title may move under the label and shorten; the dot and the label never do.
    return {inset + int(dotSize) + gap + labelWidth(), sizeHint().height()};
}

void ConnectionBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        painter.setOpacity(0.6);
    const Look look = ConnectionBadge::look(m_connection);
    const bool below = titleBelow(width());
    const QFontMetrics label(labelFont());
    // With the title below, the dot and the label keep to the first line.
    const int firstLine = below ? label.height() + 3 : height();
    const QPointF centre(inset + dotSize / 2, firstLine / 2.0);
    if (look.glow.alpha() > 0) {
        QRadialGradient glow(centre, dotSize / 2 + glowRadius);
        // Full colour up to 0.45 of 6.5, about 2.9, which is still under the dot of radius 3.5, so
        // the fading starts hidden and no ring shows between the two.
        glow.setColorAt(0.45, look.glow);
        glow.setColorAt(1, Palette::faded(look.glow, 0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(centre, dotSize / 2 + glowRadius, dotSize / 2 + glowRadius);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.dot);
    painter.drawEllipse(centre, dotSize / 2, dotSize / 2);

    const int textX = inset + int(dotSize) + gap;
    painter.setFont(labelFont());
    painter.setPen(look.ink);
    painter.drawText(QRect(textX, 0, labelWidth(), firstLine), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
    if (m_showsDetail) {
        painter.setFont(detailFont());
        painter.setPen(Palette::secondary());
        if (below) {
            painter.drawText(QRect(textX, firstLine, width() - textX, height() - firstLine),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_connection.title());
        } else {
            // Starts 2 earlier to undo the extra in labelWidth(). At the ideal width this leaves
            // the title 3 pixels more than it measures, so it is not elided there.
            const QRect line(textX + labelWidth() + gap - 2, 0,
                             width() - (textX + labelWidth() + gap - 2), height());
            painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                             QFontMetrics(detailFont())
                                 .elidedText(m_connection.title(), Qt::ElideRight, line.width()));
        }
    }
    // Drawn last, so it lies over the dot and the text.
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 4);
}

} // namespace vok

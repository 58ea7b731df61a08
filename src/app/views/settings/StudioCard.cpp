/*
 * Lays out a settings page: a scroll area around a centred column, cards that stack padded rows,
 * and a ring that turns while work runs. The column comes back empty, for the caller to fill with
 * cards, which in turn take rows. Widgets are created without a parent and get one when a layout
 * or the scroll area takes them in, so Qt's widget tree frees them. The ring's timer follows its
 * show and hide events.
 */
#include "app/views/settings/StudioCard.h"

#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace vok::setup {

namespace {

// Wider lines are hard to read; the page centres the column instead.
constexpr int kColumnWidth = 680;

} // namespace

// `page` must not have a layout yet, since the outer layout installs itself on it.
QVBoxLayout* scrollingColumn(QWidget* page) {
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollArea"));
    // No Tab stop of its own: the controls inside take the focus and scroll it along.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's material shows through.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("content"));
    content->setAutoFillBackground(false);
    settingsScreen(content);
    scroll->setWidget(content);
    auto* centred = new QHBoxLayout(content);
    centred->setContentsMargins(28, 22, 28, 32);
    centred->addStretch(1);
    auto* column = new QVBoxLayout;
    column->setSpacing(22);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("column"));
    holder->setMaximumWidth(kColumnWidth);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    holder->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch of 100 against 1 on each side gives the holder nearly all the width until it
    // reaches its maximum; the rest is then shared by the sides. With 944 pixels inside the
    // margins, the holder stops at 680 and each side gets 132.
    centred->addWidget(holder, 100);
    centred->addStretch(1);
    return column;
}

// --- Card ---

Card::Card(const QString& title, const QString& footer, QWidget* parent)
    : QWidget(parent)
    , m_title(new CardTitle(title))
    , m_card(new GlassCard(12))
    , m_rows(new QVBoxLayout(m_card))
    , m_footer(new Hint(footer)) {
    setObjectName(QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(7);
    m_title->setContentsMargins(4, 0, 4, 0);
    m_footer->setContentsMargins(4, 1, 4, 0);
    m_card->setObjectName(QStringLiteral("surface"));
    m_rows->setContentsMargins(16, 10, 16, 10);
    m_rows->setSpacing(0);
    column->addWidget(m_title);
    column->addWidget(m_card);
    column->addWidget(m_footer);
    m_footer->setVisible(!footer.isEmpty());
}

// The hairline sits inside the holder of the row below it, so hiding the holder hides both. The
// count is of rows added, shown or not, so the first row added has no hairline.
QWidget* Card::addRow(QWidget* row) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("rowHolder"));
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_rowCount++ > 0)
        column->addWidget(new Divider);
    auto* padded = new QVBoxLayout;
    padded->setContentsMargins(0, 9, 0, 9);
    padded->addWidget(row);
    column->addLayout(padded);
    m_rows->addWidget(holder);
    return holder;
}

void Card::setFooter(const QString& footer) {
    m_footer->setText(footer);
    m_footer->setVisible(!footer.isEmpty());
}

QString Card::footer() const {
    return m_footer->text();
}

// --- Spinner ---

Spinner::Spinner(int diameter, QWidget* parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    m_timer->setInterval(80);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 80 ms make one turn in about a second; 330 wraps to 0.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent* event) {
    m_timer->start();
    QWidget::showEvent(event);
}

void Spinner::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QWidget::hideEvent(event);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the 2-pixel pen, which reaches 1 pixel either side of the path, inside the
    // widget.
    const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(Palette::faded(Palette::secondary(), 0.35), 2));
    painter.drawEllipse(ring);
    painter.setPen(QPen(Palette::secondary(), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the minus sign turns the
    // ring clockwise. At 30 degrees the arc starts at -480 and spans 1600.
    painter.drawArc(ring, -m_angle * 16, 100 * 16);
}

} // namespace vok::setup

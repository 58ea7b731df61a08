#include "app/views/settings/GeneralCards.h"

#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/main/Screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vok {

QVBoxLayout* settingsPageColumn(Screen* screen) {
    settingsScreen(screen);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's material shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(false);
    auto* centred = new QHBoxLayout(content);
    centred->setContentsMargins(28, 20, 28, 28);
    auto* holder = new QWidget;
    // Lines of text longer than this are hard to follow across the pane.
    holder->setMaximumWidth(680);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    centred->addStretch(0);
    centred->addWidget(holder, 1);
    centred->addStretch(0);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    return column;
}

// --- SettingsCard ---

SettingsCard::SettingsCard(const QString& title, const QString& footer, QWidget* parent)
    : GlassCard(12, parent)
    , m_rows(new QVBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    column->addWidget(new CardTitle(title));
    m_rows->setSpacing(10);
    column->addLayout(m_rows);
    if (!footer.isEmpty()) {
        m_footer = new Hint(footer);
        m_footer->setObjectName(QStringLiteral("footer"));
        column->addSpacing(2);
        column->addWidget(m_footer);
    }
}

void SettingsCard::addRow(QWidget* row) {
    m_rows->addWidget(row);
}

void SettingsCard::addDivider() {
    m_rows->addWidget(new Divider);
}

// --- SwitchToggle ---

SwitchToggle::SwitchToggle(QWidget* parent)
    : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath capsule;
    capsule.addRoundedRect(track, track.height() / 2, track.height() / 2);
    painter.fillPath(capsule,
                     isChecked() ? Palette::action() : Palette::faded(Palette::primary(), 0.16));
    const double knob = track.height() - 4;
    const double left = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setPen(QPen(Palette::faded(QColor(Qt::black), 0.15), 0.5));
    painter.setBrush(QColor(Qt::white));
    painter.drawEllipse(QRectF(left, track.top() + 2, knob, knob));
    if (hasFocus()) {
        painter.setPen(QPen(Palette::faded(Palette::action(), 0.6), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(capsule);
    }
}

// --- ValuePicker ---

ValuePicker::ValuePicker(const QList<Choice>& choices, QWidget* parent)
    : QComboBox(parent) {
    for (const Choice& choice : choices)
        addItem(choice.label, choice.value);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Q_EMIT picked(itemData(index).toLongLong());
    });
}

void ValuePicker::setValue(qint64 value) {
    setCurrentIndex(findData(value));
}

std::optional<qint64> ValuePicker::value() const {
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().toLongLong();
}

} // namespace vok

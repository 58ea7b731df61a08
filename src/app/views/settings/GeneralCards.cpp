/*
 * Builds the scroll areas, centred columns, titled cards and number pickers that settings pages
 * are put together from. A page asks for its column, adds cards to it and fills them row by row.
 * Nothing here stores a setting: the page pushes a stored number into a picker with setValue, and
 * a person's choice comes back through picked. Widgets are made without a parent here and get
 * their owner from the layout or scroll area that takes them in.
 */
#include "app/views/settings/GeneralCards.h"

#include "app/views/components/Palette.h"
#include "app/views/components/Screen.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vok {

void fillWithScrollingPage(QWidget* owner, QWidget* page, const QString& name) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // No Tab stop of its own: the controls inside take the focus and scroll it along.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget, which turns background filling on for the widget it is given.
    page->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QVBoxLayout* readingColumn(QWidget* page) {
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(28, 20, 28, 28);
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("readingColumn"));
    // Lines of text longer than this are hard to follow across the pane.
    holder->setMaximumWidth(680);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    // Only the holder has a stretch factor, so it takes all the width up to its maximum and the
    // rest is split between the two sides. A page 1000 wide leaves 944 inside the margins: 680 for
    // the column and 132 on either side.
    centred->addStretch(0);
    centred->addWidget(holder, 1);
    centred->addStretch(0);
    return column;
}

QVBoxLayout* settingsPageColumn(Screen* screen) {
    settingsScreen(screen);
    auto* outer = new QVBoxLayout(screen);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScroll"));
    // No Tab stop of its own: the controls inside take the focus and scroll it along.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's material shows through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pageContent"));
    content->setAutoFillBackground(false);
    QVBoxLayout* column = readingColumn(content);
    column->setSpacing(14);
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
    // Without a footnote text no label is made, and footer() stays null.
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

// --- ValuePicker ---

ValuePicker::ValuePicker(const QList<Choice>& choices, QWidget* parent)
    : QComboBox(parent) {
    for (const Choice& choice : choices)
        addItem(choice.label, choice.value);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // activated comes only from a person's choice, while currentIndexChanged would also fire for
    // setValue and send a value just read from the settings back to them.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            Q_EMIT picked(itemData(index).toLongLong());
    });
}

void ValuePicker::setValue(qint64 value) {
    // findData gives -1 for a number that is not among the choices, and index -1 clears the
    // selection.
    setCurrentIndex(findData(value));
}

std::optional<qint64> ValuePicker::value() const {
    if (currentIndex() < 0)
        return std::nullopt;
    return currentData().toLongLong();
}

} // namespace vok

/*
 * Stacks a centred row, holding a pause mark and a number badge, above a title. The mark and the
 * title start hidden, and the setters show them as needed.
 */
#include "app/views/panel/NumberAndTitle.h"

#include "app/views/components/Palette.h"
#include "app/views/panel/PanelParts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vok {

NumberAndTitle::NumberAndTitle(QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout)
    , m_pause(new SymbolView(QStringLiteral("pause.circle.fill"), 20, &Palette::waiting))
    , m_title(new PanelText(uiFont(16, QFont::DemiBold), &Palette::primary)) {
    m_pause->setObjectName(QStringLiteral("pauseMark"));
    m_pause->hide();
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    m_title->setMaxLines(2);
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(7);
    m_row->addStretch(1);
    m_row->addWidget(m_pause, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    column->addLayout(m_row);
    column->addWidget(m_title);
}

void NumberAndTitle::setBadge(QWidget* badge) {
    // Setting the same badge again must stop here, or the delete below would destroy the widget
    // being set.
    if (badge == m_badge)
        return;
    delete m_badge;
    m_badge = badge;
    // The row holds stretch, pause mark, stretch, so index 2 puts the badge right after the mark.
    // A null badge just leaves the place empty.
    if (badge)
        m_row->insertWidget(2, badge, 0, Qt::AlignVCenter);
}

void NumberAndTitle::setTitle(const QString& title) {
    m_title->setText(title);
    m_title->setToolTip(title);
    m_title->setVisible(!title.isEmpty());
}

QString NumberAndTitle::title() const {
    return m_title->text();
}

void NumberAndTitle::setPaused(bool paused) {
    m_pause->setVisible(paused);
}

bool NumberAndTitle::isPaused() const {
    // Asks for the mark's own hidden flag: isVisible() would also be false while a parent is
    // hidden.
    return !m_pause->isHidden();
}

} // namespace vok

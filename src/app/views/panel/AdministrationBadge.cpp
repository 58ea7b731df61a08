/*
 * Draws a small capsule button with the open administration's name and switches between
 * administrations through a popup menu. What it shows comes from the model: either of two change
 * signals runs refresh(), which redoes visibility, tooltip, spoken name and menu, while sizeHint()
 * and paintEvent() read the name afresh through label(). Choosing an entry only starts the switch
 * in the model; the badge follows when the model signals the change.
 */
#include "app/views/panel/AdministrationBadge.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/PlainText.h"

#include "app/model/AppModel.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"
#include "app/views/components/ViewJobs.h"
#include "app/views/panel/PanelNavigation.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

QFont badgeFont() {
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    return font;
}

constexpr int chevronPixels = 9;

} // namespace

AdministrationBadge::AdministrationBadge(AppModel& model, PanelState& state, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_state(state)
    , m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("administrationBadge"));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the badge, but a click on it does not take the keyboard focus from the field in
    // use.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_menu->setObjectName(QStringLiteral("administrationMenu"));
    connect(this, &QAbstractButton::clicked, this,
            [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
    connect(&m_model, &AppModel::administrationsChanged, this, &AdministrationBadge::refresh);
    connect(&m_model, &AppModel::administrationChanged, this, &AdministrationBadge::refresh);
    refresh();
}

QString AdministrationBadge::label() const {
    return m_model.administration().name.toUpper();
}

void AdministrationBadge::refresh() {
    const Administration& open = m_model.administration();
    // Only a child is shown here: shown on its own it would become a window.
    const bool wanted = m_model.administrations().size() >= 2;
    // Hiding needs no parent, showing does. A badge built without one stays unshown until it is
    // put into another widget; the ParentChange event then runs refresh() again and this test lets
    // it appear.
    if (parentWidget() || !wanted)
        setVisible(wanted);
    setToolTip(QStringLiteral("Hours are being written into %1").arg(open.name));
    setSpokenName(this, QStringLiteral("Administration: %1").arg(open.name));
    // The width follows the name, so the layout has to ask for sizeHint() again; update() alone
    // would repaint at the old size.
    updateGeometry();
    update();

    m_menu->clear();
    for (const Administration& administration : m_model.administrations()) {
        QAction* action = m_menu->addAction(menuText(administration.name));
        if (administration.id == open.id)
            action->setIcon(Symbols::icon(QStringLiteral("checkmark"), Palette::primary()));
        // The handler holds its own copy of the administration, so an entry still works if the
        // model's list has changed since the menu was filled.
        connect(action, &QAction::triggered, this,
                [this, administration] { letRunOn(m_model.switchTo(administration)); });
    }
    m_menu->addSeparator();
    QAction* manage = m_menu->addAction(QStringLiteral("Manage administrations…"));
    connect(manage, &QAction::triggered, this,
            [this] { openMainWindow(m_model, m_state, MainWindowSection::administrations); });
}

void AdministrationBadge::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::PaletteChange)
        refresh();
}

QSize AdministrationBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    // Has to agree with the offsets in paintEvent(). With a name 60 wide this gives 7 + 60 + 5 + 9
    // + 7 = 88; the chevron is painted from 72 to 81, which leaves the same 7 at the right edge.
    return {7 + metrics.horizontalAdvance(label()) + 5 + chevronPixels + 7,
            3 + qMax(metrics.height(), chevronPixels) + 3};
}

void AdministrationBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(capsule, Palette::faded(Palette::quaternary(), isDown() ? 0.9 : 0.5));
    const QColor ink = Palette::secondary();
    const QFont font = badgeFont();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(ink);
    const int textWidth = metrics.horizontalAdvance(label());
    painter.drawText(QRect(7, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label());
    painter.drawPixmap(QPoint(7 + textWidth + 5, (height() - chevronPixels) / 2),
                       Symbols::pixmap(QStringLiteral("chevron.up.chevron.down"), chevronPixels,
                                       ink, devicePixelRatioF()));
    if (hasFocus())
        paintFocusMark(painter, QRectF(rect()), 6);
}

} // namespace vok

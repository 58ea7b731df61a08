/*
 * Draws a capsule button that names the model's task for the next session and pops up a menu of
 * the choices. A pick travels through the model: the menu action sets the pending task, and the
 * model's change signals lead to refresh(), which takes the new text from the model. sizeHint()
 * and paintEvent() both measure that text, so their spacing has to agree.
 */
#include "app/views/panel/TaskPicker.h"
#include "app/views/components/Accessibility.h"
#include "app/views/components/PlainText.h"

#include "app/model/AppModel.h"
#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/Symbols.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace vok {

namespace {

constexpr int tagPixels = 11;
constexpr int chevronPixels = 9;
constexpr int gap = 6;

} // namespace

TaskPicker::TaskPicker(AppModel& model, QWidget* parent)
    : QAbstractButton(parent)
    , m_model(model)
    , m_menu(new QMenu(this)) {
    setObjectName(QStringLiteral("taskPicker"));
    setFont(uiFont(13, QFont::Medium));
    setToolTip(QStringLiteral("What kind of work this is"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] {
        fillMenu();
        // popup() returns at once; the menu's top left corner goes to the button's bottom left
        // one.
        m_menu->popup(mapToGlobal(QPoint(0, height())));
    });
    connect(&m_model, &AppModel::taskListChanged, this, &TaskPicker::refresh);
    connect(&m_model, &AppModel::pendingTaskChanged, this, &TaskPicker::refresh);
    // The signals tell only of later changes, so the first text and menu are set here.
    refresh();
}

void TaskPicker::refresh() {
    const QString selection = m_model.taskForNextSession();
    setText(selection);
    setSpokenName(this, TaskLabel::spokenLabelOf(selection));
    fillMenu();
    // The size policy is fixed, so a longer or shorter name changes the width only once the layout
    // asks for sizeHint() again.
    updateGeometry();
    update();
}

void TaskPicker::fillMenu() {
    m_menu->clear();
    auto* group = new QActionGroup(m_menu);
    const QString selection = m_model.taskForNextSession();
    for (const QString& choice : m_model.taskList().choices()) {
        QAction* action = m_menu->addAction(menuText(choice));
        action->setCheckable(true);
        action->setChecked(choice == selection);
        // The group is exclusive, so checking one choice unchecks the others.
        group->addAction(action);
        // The choice is captured by copy, as the loop's reference doesn't outlast the list.
        connect(action, &QAction::triggered, this,
                [this, choice] { m_model.setPendingTask(choice); });
    }
}

// A name 40 pixels wide gives 12 + 11 + 6 + 40 + 6 + 9 + 12 = 96.
QSize TaskPicker::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width =
        12 + tagPixels + gap + metrics.horizontalAdvance(text()) + gap + chevronPixels + 12;
    return {width, metrics.height() + 12};
}

void TaskPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF box(rect());
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    // Pressed wins over hovered, since the pointer is usually over the button during a press.
    const double fill = isDown() ? 0.9 : m_hovering ? 0.75 : 0.55;
    painter.fillPath(capsule, Palette::faded(Palette::quaternary(), fill));
    const qreal ratio = devicePixelRatioF();
    int x = 12;
    painter.drawPixmap(
        x, (height() - tagPixels) / 2,
        Symbols::pixmap(QStringLiteral("tag"), tagPixels, Palette::secondary(), ratio));
    // With a 40 pixel name, the text starts at 29 and the chevron at 75, ending at 84 with 12 left
    // of 96.
    x += tagPixels + gap;
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font());
    painter.setPen(Palette::primary());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter, text());
    x += textWidth + gap;
    painter.drawPixmap(x, (height() - chevronPixels) / 2,
                       Symbols::pixmap(QStringLiteral("chevron.down"), chevronPixels,
                                       Palette::secondary(), ratio));
    if (hasFocus())
        paintFocusMark(painter, box, -1);
}

void TaskPicker::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TaskPicker::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace vok

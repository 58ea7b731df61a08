#include "app/views/components/KeyboardRules.h"

#include "app/views/components/Surfaces.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace vok {

namespace {

bool isPlainSpace(const QKeyEvent& key) {
    return key.key() == Qt::Key_Space && !(key.modifiers() & ~Qt::KeypadModifier);
}

// Sees every key before the focused widget does. The focused widget is the first to get a
// key, so a button is only ever pressed by a key meant for it.
class KeyboardRules final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() || !pressesOnReturn(button))
            return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        if (type == QEvent::ShortcutOverride) {
            // The button's own keys: a window shortcut on Return or Space must not fire.
            if (!isPlainReturn(key) && !isPlainSpace(key))
                return false;
            event->accept();
            return true;
        }
        if (!isPlainReturn(key))
            return false;
        event->accept();
        // Held down, Return presses once, as a held Space does.
        if (!key.isAutoRepeat())
            button->click();
        return true;
    }
};

// Qt's own buttons draw the ring the program's buttons draw: the style's is a faint line, and
// on a default button none at all, which the style edges in the accent already.
class FocusRingStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget)) {
            ring(*painter, *widget);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus) &&
            qobject_cast<const QAbstractButton*>(widget))
            ring(*painter, *widget);
    }

private:
    // Inside a push button's edge; along the edge of anything else.
    static void ring(QPainter& painter, const QWidget& widget) {
        const auto* push = qobject_cast<const QPushButton*>(&widget);
        const double inset = push && !push->isFlat() ? 2 : 0;
        paintFocusMark(painter, QRectF(widget.rect()).adjusted(inset, inset, -inset, -inset), 4);
    }
};

} // namespace

void useKeyboardRules() {
    static QPointer<KeyboardRules> installed;
    if (installed || !qApp)
        return;
    installed = new KeyboardRules(qApp);
    qApp->installEventFilter(installed);
    if (QStyle* style = QApplication::style(); style && !dynamic_cast<FocusRingStyle*>(style))
        QApplication::setStyle(new FocusRingStyle(QStyleFactory::create(style->name())));
}

bool pressesOnReturn(const QWidget* widget) {
    return widget && widget->isEnabled() && qobject_cast<const QAbstractButton*>(widget) &&
           !qobject_cast<const QCheckBox*>(widget) && !qobject_cast<const QRadioButton*>(widget);
}

bool isPlainReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           !(key.modifiers() & ~Qt::KeypadModifier);
}

} // namespace vok

#include "app/views/components/KeyboardRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>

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

} // namespace

void useKeyboardRules() {
    static QPointer<KeyboardRules> installed;
    if (installed || !qApp)
        return;
    installed = new KeyboardRules(qApp);
    qApp->installEventFilter(installed);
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

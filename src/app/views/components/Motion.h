#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariant>

#include <functional>

class QVariantAnimation;

namespace vok {

// How a change moves: how long, and along which curve. The screens name theirs in one line,
// e.g. `Motion::easeOut(0.12)`.
struct Motion {
    int milliseconds = 0;
    QEasingCurve curve = QEasingCurve::Linear;

    static Motion easeOut(double seconds);
    static Motion easeIn(double seconds);
    static Motion easeInOut(double seconds);
    static Motion linear(double seconds);
    // No motion: the change shows at once.
    static Motion none() { return {}; }

    // Motion runs only while it is allowed: the shell follows the desktop's wish for no
    // animations, and tests run without them unless a test turns them on.
    static bool allowed();
    static void setAllowed(bool allowed);
};

// Moves a value from `from` to `to`, calling `step` at every frame and, last, with `to`
// itself. Without motion (none given, or none allowed) `step(to)` runs at once. A later call
// with the same owner and key stops the earlier one where it is, so the later change wins.
// No timer runs once the value arrived. Returns the running animation, or nullptr.
QVariantAnimation* animate(QObject* owner, const char* key, const QVariant& from,
                           const QVariant& to, Motion motion,
                           std::function<void(const QVariant&)> step);

// The value a running `animate` of that owner and key is at, or `fallback` when none runs.
QVariant animatedValue(const QObject* owner, const char* key, const QVariant& fallback);

} // namespace vok

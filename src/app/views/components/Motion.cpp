#include "app/views/components/Motion.h"

#include <QPointer>
#include <QVariantAnimation>

#include <atomic>

namespace vok {

namespace {

// Tests and the screenshot program start with VOK_NO_MOTION set: every change lands at once.
// Read at first use, after main() had its say.
std::atomic<int> g_allowed{-1};

int toMilliseconds(double seconds) {
    return qRound(seconds * 1000.0);
}

QByteArray propertyFor(const char* key) {
    return QByteArrayLiteral("_vok_motion_") + key;
}

QVariantAnimation* runningOn(const QObject* owner, const QByteArray& property) {
    const QVariant held = owner->property(property.constData());
    return qobject_cast<QVariantAnimation*>(held.value<QObject*>());
}

} // namespace

Motion Motion::easeOut(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::OutCubic};
}

Motion Motion::easeIn(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::InCubic};
}

Motion Motion::easeInOut(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::InOutCubic};
}

Motion Motion::linear(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::Linear};
}

bool Motion::allowed() {
    int allowed = g_allowed.load();
    if (allowed < 0) {
        allowed = qEnvironmentVariableIsSet("VOK_NO_MOTION") ? 0 : 1;
        g_allowed.store(allowed ? 1 : 0);
    }
    return allowed == 1;
}

void Motion::setAllowed(bool allowed) {
    g_allowed.store(allowed ? 1 : 0);
}

QVariantAnimation* animate(QObject* owner, const char* key, const QVariant& from,
                           const QVariant& to, Motion motion,
                           std::function<void(const QVariant&)> step) {
    const QByteArray property = propertyFor(key);
    if (QVariantAnimation* earlier = runningOn(owner, property)) {
        owner->setProperty(property.constData(), QVariant());
        earlier->stop();
        earlier->deleteLater();
    }
    if (motion.milliseconds <= 0 || !Motion::allowed() || from == to) {
        step(to);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(motion.milliseconds);
    animation->setEasingCurve(motion.curve);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, step);
    QObject::connect(animation, &QVariantAnimation::finished, owner,
                     [owner, property, animation, step, to] {
                         if (runningOn(owner, property) == animation)
                             owner->setProperty(property.constData(), QVariant());
                         step(to);
                         animation->deleteLater();
                     });
    owner->setProperty(property.constData(), QVariant::fromValue<QObject*>(animation));
    animation->start();
    return animation;
}

QVariant animatedValue(const QObject* owner, const char* key, const QVariant& fallback) {
    if (const QVariantAnimation* running = runningOn(owner, propertyFor(key)))
        return running->currentValue();
    return fallback;
}

} // namespace vok

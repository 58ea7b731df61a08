/*
 * Runs the program's timed changes: revealing and folding widgets, scrolling, cross-fading and
 * rolling text. They go through animate(), which keeps one run per owner and key in a dynamic
 * property of the owner, so that a new run replaces the earlier one and can start from its current
 * value. When motion is off, or the widget is not on screen, the same step function is called once
 * with the end value, so both ways finish in the same state. reveal() puts effects and height
 * limits on a widget while it moves, and settle() takes them off again.
 */
#include "app/views/components/Motion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <utility>

namespace vok {

namespace {

// Tests and the screenshot program start with VOK_NO_MOTION set: every change lands at once.
// Read at first use, after main() had its say.
std::atomic<int> g_allowed{-1};

int toMilliseconds(double seconds) {
    return qRound(seconds * 1000.0);
}

// The prefix keeps keys apart from other properties: "reveal" is stored as "_vok_motion_reveal".
QByteArray propertyFor(const char* key) {
    return QByteArrayLiteral("_vok_motion_") + key;
}

// Null when nothing runs: an unset property yields a null object, which the cast passes through.
QVariantAnimation* runningOn(const QObject* owner, const QByteArray& property) {
    const QVariant held = owner->property(property.constData());
    return qobject_cast<QVariantAnimation*>(held.value<QObject*>());
}

// Opacity and a scale about the centre, drawn over the widget's own painting while it comes
// or goes; removed once it arrived.
class RevealEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(double opacity, double scale) {
        m_opacity = opacity;
        m_scale = scale;
        update();
    }

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        if (pixmap.isNull())
            return;
        painter->save();
        // Multiplied into the painter's own opacity, so that a faded parent stays faded.
        painter->setOpacity(painter->opacity() * m_opacity);
        if (m_scale != 1.0) {
            // The size must be in logical units like the offset; a pixmap at a device ratio of 2
            // has twice as many pixels each way.
            const QPointF centre = QRectF(offset, pixmap.deviceIndependentSize()).center();
            painter->translate(centre);
            painter->scale(m_scale, m_scale);
            painter->translate(-centre);
        }
        painter->drawPixmap(offset, pixmap);
        painter->restore();
    }

private:
    double m_opacity = 1.0;
    double m_scale = 1.0;
};

constexpr char kSnapshot[] = "_vok_snapshot";

// What a widget showed before a change, fading out over what it shows after it.
class FadingSnapshot : public QWidget {
public:
    FadingSnapshot(QWidget* parent, QPixmap pixmap)
        : QWidget(parent)
        , m_pixmap(std::move(pixmap)) {
        // crossFade() finds a picture still fading by this name.
        setObjectName(QLatin1String(kSnapshot));
        // Clicks go through to the live widget underneath during the fade.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }
    void setOpacity(double opacity) {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    double m_opacity = 1.0;
};

constexpr char kReveal[] = "reveal";
// These three properties hold the full height and the widget's own limits during a run without a
// FoldBox. They live on the widget so that a run reversed halfway still finds the original values.
constexpr char kFullHeight[] = "_vok_reveal_full";
constexpr char kOwnMaximum[] = "_vok_reveal_maximum";
constexpr char kOwnMinimum[] = "_vok_reveal_minimum";

// The height the widget would take if nothing limited it. Where height depends on width, a hidden
// widget's own width may be stale, so the width inside its parent is used instead.
int naturalHeight(const QWidget* widget) {
    if (!widget->hasHeightForWidth())
        return widget->sizeHint().height();
    const QWidget* parent = widget->parentWidget();
    const int width = widget->width() > 0 && !widget->isHidden()
                          ? widget->width()
                          : (parent ? parent->contentsRect().width() : widget->width());
    return widget->heightForWidth(width);
}

// The widget as it rests: shown or hidden, with nothing of the run left on it.
void settle(QWidget* widget, bool shown) {
    // The type check leaves an effect that somebody else put on the widget in place.
    if (dynamic_cast<RevealEffect*>(widget->graphicsEffect()))
        widget->setGraphicsEffect(nullptr);
    const QVariant maximum = widget->property(kOwnMaximum);
    // A stored maximum marks that the limits were changed; a fade or a run inside a FoldBox stores
    // none.
    if (maximum.isValid()) {
        widget->setMinimumHeight(widget->property(kOwnMinimum).toInt());
        widget->setMaximumHeight(maximum.toInt());
        widget->setProperty(kOwnMaximum, QVariant());
        widget->setProperty(kOwnMinimum, QVariant());
    }
    // Forgotten so that the next reveal measures the height afresh.
    widget->setProperty(kFullHeight, QVariant());
    widget->setVisible(shown);
}

// Lays its one item out at the item's natural height, however much of it the box shows.
class FoldLayout : public QLayout {
public:
    explicit FoldLayout(QWidget* parent)
        : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
    }
    ~FoldLayout() override { delete m_item; }

    double opening() const { return m_opening; }
    // The opening is the share of the natural height that shows, from 0 to 1. At 1 the layout
    // passes its item's sizes through unchanged.
    void setOpening(double opening, Qt::Alignment anchor) {
        m_opening = opening;
        m_anchor = anchor;
        invalidate();
    }
    // The item's own height at `width`.
    int naturalHeight(int width) const {
        if (!m_item)
            return 0;
        return m_item->hasHeightForWidth() ? m_item->heightForWidth(width)
                                           : m_item->sizeHint().height();
    }

    void invalidate() override {
        QLayout::invalidate();
        // What holds the box hears of a change at once, as it would of the content's own.
        if (QWidget* box = parentWidget())
            box->updateGeometry();
    }
    void addItem(QLayoutItem* item) override {
        // The layout has one place, so a new item replaces the old. Deleting a layout item does
        // not delete the widget in it.
        delete m_item;
        m_item = item;
    }
    int count() const override { return m_item ? 1 : 0; }
    QLayoutItem* itemAt(int index) const override { return index == 0 ? m_item : nullptr; }
    QLayoutItem* takeAt(int index) override {
        // The caller owns the item from here on, and the destructor then finds null.
        return index == 0 ? std::exchange(m_item, nullptr) : nullptr;
    }
    Qt::Orientations expandingDirections() const override {
        return m_item ? m_item->expandingDirections() : Qt::Orientations();
    }
    bool hasHeightForWidth() const override { return m_item && m_item->hasHeightForWidth(); }
    int heightForWidth(int width) const override {
        return part(m_item ? m_item->heightForWidth(width) : 0);
    }
    QSize sizeHint() const override {
        const QSize hint = m_item ? m_item->sizeHint() : QSize();
        return {hint.width(), part(hint.height())};
    }
    QSize minimumSize() const override {
        const QSize minimum = m_item ? m_item->minimumSize() : QSize();
        // While folding, the content's minimum must not hold the box open.
        return {minimum.width(), folding() ? 0 : minimum.height()};
    }
    QSize maximumSize() const override {
        return m_item ? m_item->maximumSize() : QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        if (!m_item)
            return;
        if (!folding()) {
            m_item->setGeometry(rect);
            return;
        }
        // The content keeps its full height and the box cuts it off. With 50 of 200 pixels showing
        // from y = 0, the content's top is at 0 for a top anchor, -75 for a centred one and -150
        // for a bottom one. The + 1 is there because QRect::bottom() is the last row inside the
        // rectangle.
        const int natural = naturalHeight(rect.width());
        int top = rect.top();
        if (m_anchor & Qt::AlignBottom)
            top = rect.bottom() + 1 - natural;
        else if (m_anchor & Qt::AlignVCenter)
            top = rect.top() + (rect.height() - natural) / 2;
        // Straight onto the widget: its layout item would keep it inside the box.
        if (QWidget* content = m_item->widget())
            content->setGeometry(rect.left(), top, rect.width(), natural);
    }

private:
    bool folding() const { return m_opening < 1.0; }
    // 200 pixels at an opening of 0.25 count as 50.
    int part(int height) const { return folding() ? qRound(height * m_opening) : height; }

    QLayoutItem* m_item = nullptr;
    double m_opening = 1.0;
    Qt::Alignment m_anchor = Qt::AlignTop;
};

} // namespace

FoldBox::FoldBox(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content) {
    setObjectName(content->objectName() + QStringLiteral("Fold"));
    // It stands in for its content in the layout around it.
    setSizePolicy(content->sizePolicy());
    // A widget that was never shown also carries the hidden flag. Only together with the explicit
    // flag does it mean that hide() was called, and only then does the box start hidden.
    const bool hidden = content->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                        content->testAttribute(Qt::WA_WState_Hidden);
    (new FoldLayout(this))->addWidget(content);
    if (hidden) {
        content->hide();
        hide();
    }
    content->installEventFilter(this);
}

// Besides telling the layout, this caps the box's height: a content of 200 pixels at 0.3 gives a
// maximum of 60. An opening of 1 lifts the cap.
void FoldBox::setOpening(double opening, Qt::Alignment anchor) {
    auto* fold = static_cast<FoldLayout*>(layout());
    if (fold->opening() == opening)
        return;
    fold->setOpening(opening, anchor);
    // The space around holds no more than what shows, however much it has to give.
    if (opening < 1.0) {
        const QWidget* around = parentWidget();
        // A box not yet laid out has no useful width, so the width it is about to get is taken
        // from its parent.
        const int across = width() > 0 && !isHidden()
                               ? width()
                               : (around ? around->contentsRect().width() : width());
        setMaximumHeight(qRound(fold->naturalHeight(across) * opening));
    } else {
        setMaximumHeight(QWIDGETSIZE_MAX);
    }
    updateGeometry();
}

double FoldBox::opening() const {
    return static_cast<const FoldLayout*>(layout())->opening();
}

// ShowToParent reaches the content even while the box around it is hidden, where a plain Show
// would not. Hiding the box sends its content no HideToParent, so the two do not chase each other.
bool FoldBox::eventFilter(QObject* watched, QEvent* event) {
    // The box comes and goes with its content, so that a hidden content takes no space.
    if (watched == m_content && event->type() == QEvent::ShowToParent)
        show();
    else if (watched == m_content && event->type() == QEvent::HideToParent)
        hide();
    return QWidget::eventFilter(watched, event);
}

// Handling a layout request can post another one to the parent, so a change deep down needs a
// round per level to reach the window. A grandchild of the window gives depth 2 and three rounds.
// Requests waiting in other windows are delivered as well.
void settleLayouts(const QWidget* widget) {
    const QWidget* window = widget->window();
    int depth = 0;
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        int level = 0;
        for (const QWidget* up = child; up && up != window; up = up->parentWidget())
            ++level;
        depth = std::max(depth, level);
    }
    for (int round = 0; round <= depth; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

Motion Motion::easeOut(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::OutCubic};
}

Motion Motion::easeInOut(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::InOutCubic};
}

Motion Motion::linear(double seconds) {
    return {toMilliseconds(seconds), QEasingCurve::Linear};
}

bool Motion::allowed() {
    // -1 means not decided yet. A setAllowed() before the first question therefore wins over the
    // environment, where the variable counts as soon as it is set, whatever its value.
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

// Calls `step` with values from `from` to `to` and returns the run, or null when the change landed
// at once. The end value can reach `step` twice, from the last valueChanged and from finished, so
// `step` must bear a repeat.
QVariantAnimation* animate(QObject* owner, const char* key, const QVariant& from,
                           const QVariant& to, Motion motion,
                           std::function<void(const QVariant&)> step) {
    const QByteArray property = propertyFor(key);
    // The earlier run is cut off where it stands. It is deleted later because this call may come
    // from inside its own signal, as when GroupFold lands from a step.
    if (QVariantAnimation* earlier = runningOn(owner, property)) {
        owner->setProperty(property.constData(), QVariant());
        earlier->stop();
        earlier->deleteLater();
    }
    // Equal ends also land at once. Callers use that with an empty step just to stop a run.
    if (motion.milliseconds <= 0 || !Motion::allowed() || from == to) {
        step(to);
        return nullptr;
    }
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(motion.milliseconds);
    animation->setEasingCurve(motion.curve);
    // With the owner as context, the connections end when the owner does.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, step);
    QObject::connect(animation, &QVariantAnimation::finished, owner,
                     [owner, property, animation, step, to] {
                         // A step may already have started another run under this key; its entry
                         // must stay.
                         if (runningOn(owner, property) == animation)
                             owner->setProperty(property.constData(), QVariant());
                         step(to);
                         animation->deleteLater();
                     });
    // Stored before the first step, so that code called from it already sees this run, for
    // instance through isRevealed().
    owner->setProperty(property.constData(), QVariant::fromValue<QObject*>(animation));
    // The first frame is the starting point, at once.
    step(from);
    animation->start();
    return animation;
}

// Calls `done` once the time is up. Unlike animate() it does not ask Motion::allowed(), so the
// wait keeps its length when motion is off.
QVariantAnimation* waitThen(QObject* owner, const char* key, double seconds,
                            std::function<void()> done) {
    stopWaiting(owner, key);
    const QByteArray property = propertyFor(key);
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(toMilliseconds(seconds));
    QObject::connect(animation, &QVariantAnimation::finished, owner,
                     [owner, property, animation, done = std::move(done)] {
                         if (runningOn(owner, property) != animation)
                             return;
                         owner->setProperty(property.constData(), QVariant());
                         animation->deleteLater();
                         // Called last, when the key is free again, so that `done` can start the
                         // next wait under the same key.
                         done();
                     });
    owner->setProperty(property.constData(), QVariant::fromValue<QObject*>(animation));
    animation->start();
    return animation;
}

// Ends the wait without calling its `done`. Waits and animations share their keys, so this also
// stops an animate() run under the same one.
void stopWaiting(QObject* owner, const char* key) {
    const QByteArray property = propertyFor(key);
    if (QVariantAnimation* earlier = runningOn(owner, property)) {
        owner->setProperty(property.constData(), QVariant());
        earlier->stop();
        earlier->deleteLater();
    }
}

// Lets a new run start where the current one has got to; the fallback is the value at rest.
QVariant animatedValue(const QObject* owner, const char* key, const QVariant& fallback) {
    if (const QVariantAnimation* running = runningOn(owner, propertyFor(key)))
        return running->currentValue();
    return fallback;
}

QVariantAnimation* runningAnimation(const QObject* owner, const char* key) {
    return runningOn(owner, propertyFor(key));
}

bool movesOnScreen(const QWidget* widget) {
    // A window being hidden is off the screen before its parts hear of it.
    return Motion::allowed() && widget->isVisible() && widget->window()->isVisible();
}

// Tells where the widget is heading, not what shows now: one that is fading out is still visible
// but already counts as not revealed.
bool isRevealed(const QWidget* widget) {
    if (const QVariantAnimation* running = runningAnimation(widget, kReveal))
        return running->endValue().toDouble() == 1.0;
    return !widget->isHidden();
}

// Shows or hides the widget in motion. A call in the opposite direction midway turns around from
// the current value: hiding at 0.4 runs from 0.4 to 0.
QVariantAnimation* reveal(QWidget* widget, bool shown, Motion motion, Transition transition) {
    const double target = shown ? 1.0 : 0.0;
    if (QVariantAnimation* running = runningAnimation(widget, kReveal)) {
        // Already on its way there: let it arrive at its own pace.
        if (running->endValue().toDouble() == target)
            return running;
    } else if (widget->isHidden() != shown) {
        // At rest where it should be; this also marks a widget not yet shown as hidden.
        widget->setVisible(shown);
        return nullptr;
    }
    const double from = animatedValue(widget, kReveal, widget->isHidden() ? 0.0 : 1.0).toDouble();
    // Inside a FoldBox the box does the folding. Without one the widget's own height limits are
    // moved.
    FoldBox* box =
        transition == Transition::fade ? nullptr : qobject_cast<FoldBox*>(widget->parentWidget());
    // A widget about to appear is hidden itself, so whether motion can be seen is judged by what
    // holds it.
    const QWidget* place = widget->parentWidget() ? widget->parentWidget() : widget;
    // A hidden content's box is hidden too: whether it moves is up to what holds the box.
    if (box && box->parentWidget())
        place = box->parentWidget();
    if (!movesOnScreen(place))
        motion = Motion::none();
    if (!box && transition != Transition::fade && motion.milliseconds > 0) {
        // Kept from the first run when one is reversed; reading the limits again midway would save
        // the narrowed ones as the widget's own.
        if (!widget->property(kOwnMaximum).isValid()) {
            widget->setProperty(kOwnMaximum, widget->maximumHeight());
            widget->setProperty(kOwnMinimum, widget->minimumHeight());
        }
        if (!widget->property(kFullHeight).isValid())
            widget->setProperty(kFullHeight,
                                shown ? naturalHeight(widget) : qMax(1, widget->height()));
    }
    return animate(
        widget, kReveal, from, target, motion,
        [widget, box, target, transition](const QVariant& value) {
            const double at = value.toDouble();
            // The last call passes the end value itself, so the exact comparison is certain to be
            // met.
            if (at == target) {
                // The box goes back to fully open even after hiding, because settle() hides it
                // through its content; no cap is left for a later plain show().
                if (box)
                    box->setOpening(1.0);
                settle(widget, target == 1.0);
                return;
            }
            auto* effect = dynamic_cast<RevealEffect*>(widget->graphicsEffect());
            if (!effect && !widget->graphicsEffect()) {
                effect = new RevealEffect;
                widget->setGraphicsEffect(effect);
            }
            // A scale of exactly 0 could not be inverted, hence the tiny lower bound.
            if (effect)
                effect->set(at, transition == Transition::scale ? qMax(at, 0.00001) : 1.0);
            if (box) {
                // A scale shrinks about the centre; a fold cuts off from the bottom up.
                box->setOpening(at,
                                transition == Transition::scale ? Qt::AlignVCenter : Qt::AlignTop);
            } else if (transition != Transition::fade) {
                // A height of its own would hold the space open.
                const int height = qRound(widget->property(kFullHeight).toInt() * at);
                // The minimum gives way to the moving height: with an own minimum of 80, a height
                // of 30 sets 30 and one of 120 sets 80.
                widget->setMinimumHeight(qMin(widget->property(kOwnMinimum).toInt(), height));
                widget->setMaximumHeight(height);
            }
            // Needed on the way out as well as in: the widget has to stay visible until settle()
            // hides it.
            widget->setVisible(true);
        });
}

GroupFold::GroupFold(QObject* owner, const char* key, std::function<void()> moved,
                     std::function<void(const QVariant& group)> landed)
    : m_owner(owner)
    , m_key(key)
    , m_moved(std::move(moved))
    , m_landed(std::move(landed)) {}

// Sets up the fold without moving anything; run() must follow. A fold turned around at 0.6 keeps
// 0.6 as its starting point.
void GroupFold::begin(const QVariant& group, bool opens) {
    // Another group's fold lands at once; this group's goes on from where it is.
    if (isRunning() && m_group != group)
        land();
    m_opening = isRunning() ? m_opening : (opens ? 0.0 : 1.0);
    m_group = group;
    m_to = opens ? 1.0 : 0.0;
}

void GroupFold::run(Motion motion) {
    // Copied so that a begin() changing m_to cannot alter what the run under way takes for its
    // end.
    const double to = m_to;
    animate(m_owner, m_key, m_opening, to, std::move(motion),
            [this, to](const QVariant& at) { step(at.toDouble(), at.toDouble() == to); });
}

void GroupFold::step(double opening, bool done) {
    // A late call, such as a repeated end value, must not move or land the fold again.
    if (!isRunning())
        return;
    m_opening = opening;
    if (done)
        land();
    else
        m_moved();
}

void GroupFold::land() {
    if (!isRunning())
        return;
    // Taken out before m_landed is called, and nothing after that call touches the fold, so the
    // callback may begin another one.
    const QVariant group = std::exchange(m_group, QVariant());
    // Stops a run still under way.
    animate(m_owner, m_key, 0.0, 0.0, Motion::none(), [](const QVariant&) {});
    m_landed(group);
}

QVariantAnimation* scrollTo(QScrollBar* bar, int value, Motion motion) {
    if (!movesOnScreen(bar->parentWidget() ? bar->parentWidget() : bar))
        motion = Motion::none();
    // A second call midway goes on from the animated position instead of jumping.
    const int from = animatedValue(bar, "scroll", bar->value()).toInt();
    return animate(bar, "scroll", from, value, motion,
                   [bar](const QVariant& at) { bar->setValue(at.toInt()); });
}

// Call this before changing the widget: the picture taken here is the old state, which then fades
// out over the new one.
QVariantAnimation* crossFade(QWidget* widget, Motion motion) {
    // The later change wins: its picture is taken with the earlier one half faded over it.
    QWidget* earlier =
        widget->findChild<QWidget*>(QLatin1String(kSnapshot), Qt::FindDirectChildrenOnly);
    // With no motion to show, a fade still under way is removed and its run stopped.
    if (!movesOnScreen(widget) || motion.milliseconds <= 0) {
        delete earlier;
        return animate(widget, "crossFade", 0.0, 1.0, Motion::none(), [](const QVariant&) {});
    }
    // Taken from the window, so that the picture holds the background under the widget
    // too: where the widget paints nothing of its own, the next state must not show through.
    QWidget* top = widget->window();
    QPixmap picture = top->grab(QRect(widget->mapTo(top, QPoint(0, 0)), widget->size()));
    // Deleted only after the grab, so that the new picture includes it.
    delete earlier;
    auto* snapshot = new FadingSnapshot(widget, std::move(picture));
    // A child added to a parent that is already visible stays hidden until it is shown.
    snapshot->show();
    snapshot->raise();
    // The picture can go before the run does, as a child of the widget, so the callbacks check it
    // through this pointer.
    QPointer<FadingSnapshot> guard(snapshot);
    // The change that follows may raise what it shows (a stacked layout does): the picture
    // goes back on top before anything is drawn, and stays there at every frame.
    QMetaObject::invokeMethod(
        snapshot, [guard] { guard->raise(); }, Qt::QueuedConnection);
    return animate(widget, "crossFade", 0.0, 1.0, motion, [guard](const QVariant& at) {
        if (!guard)
            return;
        if (at.toDouble() >= 1.0) {
            guard->deleteLater();
        } else {
            guard->raise();
            // Opacity runs against progress: at 0.25 the old picture still has 0.75.
            guard->setOpacity(1.0 - at.toDouble());
        }
    });
}

// --- Counting text ---

CountingText::CountingText(QWidget* owner)
    : m_owner(owner) {}

CountingText::~CountingText() {
    // A roll under way must not call back into a text that is gone.
    animate(m_owner, "counting", 1.0, 1.0, Motion::none(), [](const QVariant&) {});
}

// The first text appears without rolling, as there is nothing to roll from. The run's key is
// fixed, so two texts on one owner would stop each other's rolls.
void CountingText::setText(const QString& text) {
    if (text == m_text)
        return;
    const bool rolls = !m_text.isEmpty() && movesOnScreen(m_owner);
    // A change during a roll starts over from the text last set, not from the half-rolled picture.
    m_previous = m_text;
    m_text = text;
    animate(m_owner, "counting", 0.0, 1.0, rolls ? motion() : Motion::none(),
            [this](const QVariant& at) {
                m_progress = at.toDouble();
                m_owner->update();
            });
}

void CountingText::draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment) const {
    // Only the horizontal part counts; the text is centred vertically in either branch.
    alignment &= Qt::AlignHorizontal_Mask;
    if (m_progress >= 1.0 || m_previous.isEmpty()) {
        painter.drawText(rect, int(alignment | Qt::AlignVCenter), m_text);
        return;
    }
    const QFontMetrics metrics(painter.font());
    // Left edge of a text under the alignment. In a rectangle 100 wide from x = 0, a text of 30
    // starts at 70 on the right, 35 centred and 0 otherwise.
    const auto left = [&](const QString& text) {
        const int width = metrics.horizontalAdvance(text);
        if (alignment & Qt::AlignRight)
            return rect.right() + 1 - width;
        if (alignment & Qt::AlignHCenter)
            return rect.left() + (rect.width() - width) / 2;
        return rect.left();
    };
    // Centres the line by hand, because drawing at a point takes the baseline: height 40, font
    // height 16 and ascent 12 give 24 below the top.
    const int baseline = rect.top() + (rect.height() - metrics.height()) / 2 + metrics.ascent();
    const double rise = metrics.ascent() * 0.7;
    const double p = m_progress;
    const double opacity = painter.opacity();
    painter.save();
    // Rolling characters must not show outside the rectangle; intersecting keeps the caller's clip
    // in force.
    painter.setClipRect(rect, Qt::IntersectClip);
    // A positive lift moves up. With an ascent of 20 the rise is 14, so at progress 0.25 the old
    // text stands 3.5 higher at strength 0.75 and the new one 10.5 lower at 0.25.
    const auto put = [&](int x, double lift, double strength, const QString& text) {
        painter.setOpacity(opacity * strength);
        painter.drawText(QPointF(x, baseline - lift), text);
    };
    const int oldLeft = left(m_previous);
    const int newLeft = left(m_text);
    // From "12" to "13" the 1 stands still while the 2 rolls out and the 3 rolls in.
    if (m_previous.size() == m_text.size()) {
        // Characters that stay stand still; the others roll.
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            // Measured over the whole text before the character, so that it lands where drawing
            // the full text would put it.
            const int newX = newLeft + metrics.horizontalAdvance(m_text.left(i));
            if (m_previous[i] == m_text[i]) {
                put(newX, 0, 1.0, m_text.mid(i, 1));
                continue;
            }
            const int oldX = oldLeft + metrics.horizontalAdvance(m_previous.left(i));
            put(oldX, rise * p, 1.0 - p, m_previous.mid(i, 1));
            put(newX, -rise * (1.0 - p), p, m_text.mid(i, 1));
        }
    } else {
        // With different lengths, as from "99" to "100", positions do not pair up, so the whole
        // texts roll.
        put(oldLeft, rise * p, 1.0 - p, m_previous);
        put(newLeft, -rise * (1.0 - p), p, m_text);
    }
    painter.restore();
}

} // namespace vok

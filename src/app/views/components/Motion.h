#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariant>
#include <QWidget>

#include <functional>

class QPainter;
class QScrollBar;
class QVariantAnimation;

namespace vok {

// How a change moves: how long, and along which curve. The screens name theirs in one line,
// e.g. `Motion::easeOut(0.12)`.
struct Motion {
    int milliseconds = 0;
    QEasingCurve curve = QEasingCurve::Linear;

    static Motion easeOut(double seconds);
    static Motion easeInOut(double seconds);
    static Motion linear(double seconds);
    // The desktop's own pace, for changes a screen makes without naming one.
    static Motion standard() { return easeInOut(0.35); }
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

// Calls `done` once `seconds` passed on the animation clock (so tests set its time), whether or
// not motion is allowed: a wait moves nothing. A later call with the same owner and key starts
// the wait over; `stopWaiting` drops it. `runningAnimation(owner, key)` finds it meanwhile.
QVariantAnimation* waitThen(QObject* owner, const char* key, double seconds,
                            std::function<void()> done);
void stopWaiting(QObject* owner, const char* key);

// The value a running `animate` of that owner and key is at, or `fallback` when none runs.
QVariant animatedValue(const QObject* owner, const char* key, const QVariant& fallback);

// The run of that owner and key, or nullptr when none runs.
QVariantAnimation* runningAnimation(const QObject* owner, const char* key);

// How a widget comes and goes.
enum class Transition {
    fade,  // its opacity
    fold,  // its height, and its opacity
    scale, // its height, its size about its centre from almost nothing, and its opacity
};

// Holds one widget at its natural height and lets through as much of it as a fold has opened,
// so that a fold clips what it folds rather than squeezing it. It comes and goes with that
// widget: reveal the widget, and this box folds. At rest it takes the widget's place exactly.
class FoldBox : public QWidget {
    Q_OBJECT
public:
    explicit FoldBox(QWidget* content, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // How much of the content's height shows, 1 at rest; `anchor` is the edge (or the centre)
    // where the content stays put while the rest is cut off.
    void setOpening(double opening, Qt::Alignment anchor = Qt::AlignTop);
    double opening() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_content;
};

// Runs the layout passes asked for so far and those they lead to, up to `widget`'s window.
// Each pass asks the parent for the next one, and a round of posted requests leaves out those
// asked for during it; this takes a round per level, so that what is measured or drawn next
// is never a layout half caught up (parts squeezed inside a parent of the old size).
void settleLayouts(const QWidget* widget);

// Shows or hides `widget` with `transition`. Lands at once without motion or while the
// widget's window is not on screen; a hide takes effect (setVisible(false)) when the run ends.
// At rest the widget is as setVisible left it: no effect, no size limit of its own. A fold or
// a scale of a widget in a FoldBox keeps the widget at its natural size and folds the box.
QVariantAnimation* reveal(QWidget* widget, bool shown, Motion motion,
                          Transition transition = Transition::fade);
// Whether `widget` is shown, or on its way to being shown.
bool isRevealed(const QWidget* widget);

// One group of a list folding open or shut, for lists whose groups fold their rows away
// rather than drop them at once: how far the folding group is open, from 0 (shut) to 1. One
// group folds at a time; a later fold of the same group goes on from where it is. The run is
// `animate`'s, by the owner and key given.
class GroupFold {
public:
    // `moved` runs at every step of a run; `landed` once the group came to rest.
    GroupFold(QObject* owner, const char* key, std::function<void()> moved,
              std::function<void(const QVariant& group)> landed);

    // Sets `group` on its way toward open or shut: from where it is while it folds, else from
    // the other end. The list then shows where the group goes, and `run` moves it there.
    void begin(const QVariant& group, bool opens);
    void run(Motion motion);
    // Brings a running fold to rest at its end now.
    void land();

    bool isRunning() const { return m_group.isValid(); }
    bool isFolding(const QVariant& group) const { return isRunning() && m_group == group; }
    double opening() const { return m_opening; }

private:
    void step(double opening, bool done);

    QObject* m_owner;
    const char* m_key;
    std::function<void()> m_moved;
    std::function<void(const QVariant&)> m_landed;
    QVariant m_group;
    double m_opening = 1.0;
    double m_to = 1.0;
};

// Scrolls `bar` to `value`; lands at once without motion or off screen.
QVariantAnimation* scrollTo(QScrollBar* bar, int value, Motion motion);

// Lets what `widget` shows now fade out over what it shows next: call it just before the
// change.
QVariantAnimation* crossFade(QWidget* widget, Motion motion);

// Whether a change of `widget` should move: motion allowed and its window on screen.
bool movesOnScreen(const QWidget* widget);

// Digits that count: when the text changes, the characters that differ roll upward out of
// sight as the new ones rise into place. The owner paints it with `draw`.
class CountingText {
public:
    explicit CountingText(QWidget* owner);
    ~CountingText();
    CountingText(const CountingText&) = delete;
    CountingText& operator=(const CountingText&) = delete;

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    // Draws the text in `rect` with the painter's font and pen, one line.
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment alignment) const;
    // How far the current change has come, 1 at rest.
    double progress() const { return m_progress; }

    static Motion motion() { return Motion::easeOut(0.3); }

private:
    QWidget* m_owner;
    QString m_text;
    QString m_previous;
    double m_progress = 1.0;
};

} // namespace vok

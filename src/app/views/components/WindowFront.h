#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

namespace vok {

// The one way to bring one of the app's top-level windows to the front: onto the desktop the
// user is looking at, shown, raised and active. Window managers refuse focus to a process that
// was not just clicked now and then, so a fronting is tried at once and twice more shortly
// after. Main thread only.
class WindowFront : public QObject {
    Q_OBJECT
public:
    // Delays of the three attempts of one bring(), in milliseconds from the call.
    static constexpr int firstAttemptMs = 0;
    static constexpr int secondAttemptMs = 250;
    static constexpr int thirdAttemptMs = 600;

    // The first time `window` is shown after this (by bring() or otherwise) it is centred on
    // the screen under the pointer, and stays centred there while its content makes it grow
    // or shrink, until it is moved or hidden. After any change of size it is kept inside the
    // screen's available room. Watching a window again changes nothing.
    static void watch(QWidget* window);

    // Watches `window` and fronts it at once, and again after 250 and 600 ms unless by then it
    // was deleted, closed or hidden, or is already the active window. Null does nothing.
    static void bring(QWidget* window);

    // Runs `job` after `delayMs`; by default a single-shot timer. Tests run the jobs by hand.
    using Scheduler = std::function<void(int delayMs, std::function<void()> job)>;
    static void setScheduler(Scheduler scheduler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFront(QWidget* window);
    // The fronting of `window`, made at the first call; it lives as the window's child.
    static WindowFront& of(QWidget& window);
    void presentOnce();
    void front();
    void attempt(bool conditional);

    QWidget& m_window;
    bool m_presented = false;
};

} // namespace vok

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace vok {

// The app's top-level windows by id ("main", "file") and the one way to bring one to the
// front: onto the desktop the user is looking at, shown, raised and active. Window managers
// refuse focus to a process that was not just clicked now and then, so a fronting is tried at
// once and twice more shortly after. Main thread only.
class WindowFront : public QObject {
    Q_OBJECT
public:
    // Delays of the three attempts of one bring(), in milliseconds from the call.
    static constexpr int firstAttemptMs = 0;
    static constexpr int secondAttemptMs = 250;
    static constexpr int thirdAttemptMs = 600;

    // Registers `window` under `id`, replacing an earlier window of that id. The first time a
    // window is shown (by bring() or otherwise) it is centred on the screen under the pointer;
    // a window registered anew is centred anew.
    static void registerWindow(const QString& id, QWidget* window);
    // The window registered under `id`, or null when none is or it was deleted.
    static QWidget* window(const QString& id);

    // Fronts the window of `id` at once, and again after 250 and 600 ms unless by then it
    // was closed or hidden, or is already the active window. An unknown id does nothing.
    static void bring(const QString& id);

    // Runs `job` after `delayMs`; by default a single-shot timer. Tests run the jobs by hand.
    using Scheduler = std::function<void(int delayMs, std::function<void()> job)>;
    static void setScheduler(Scheduler scheduler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowFront(QObject* parent = nullptr);
    static WindowFront& instance();
};

} // namespace vok

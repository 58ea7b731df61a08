#pragma once

#include <QTimer>

#include <functional>

namespace vok {

// A repeating timer, the seam beside Clock: tests swap in one they fire by hand, so nothing
// waits on real time. Callbacks run on the owner's thread and read the time from Clock.
class Ticker {
public:
    using Callback = std::function<void()>;

    virtual ~Ticker() = default;

    // Calls the callback every interval until stop(); starting again restarts the count.
    virtual void start(double intervalSeconds, Callback callback) = 0;
    // No callback runs after this returns.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// The real one: a precise QTimer on the monotonic clock, run by the thread's event loop.
class TimerTicker final : public Ticker {
public:
    TimerTicker();

    void start(double intervalSeconds, Callback callback) override;
    void stop() override;
    bool isActive() const override;

private:
    QTimer m_timer;
    Callback m_callback;
};

} // namespace vok

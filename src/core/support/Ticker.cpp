#include "support/Ticker.h"

#include <cmath>

namespace vok {

TimerTicker::TimerTicker() {
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
        // A copy: the callback may stop this ticker, which drops the stored one.
        const Callback callback = m_callback;
        if (callback)
            callback();
    });
}

void TimerTicker::start(double intervalSeconds, Callback callback) {
    m_callback = std::move(callback);
    m_timer.start(static_cast<int>(std::lround(intervalSeconds * 1000)));
}

void TimerTicker::stop() {
    m_timer.stop();
    m_callback = nullptr;
}

bool TimerTicker::isActive() const {
    return m_timer.isActive();
}

} // namespace vok

#pragma once

#include "support/Instant.h"
#include "support/Ticker.h"

#include <algorithm>

namespace vok::testing {

// A ticker on virtual time. advance() moves the test's clock on and fires each tick that falls
// due on the way, with the clock set to that tick's moment. Ticks missed while the test set
// the clock directly fire once, late, as a busy event loop delivers a late timer.
class ManualTicker final : public Ticker {
public:
    // The clock is the value a ScopedClock of the test reads.
    explicit ManualTicker(Instant& clock)
        : m_clock(clock) {}

    void start(double intervalSeconds, Callback callback) override {
        m_interval = intervalSeconds;
        m_callback = std::move(callback);
        m_due = m_clock + intervalSeconds;
        ++m_starts;
    }

    void stop() override { m_callback = nullptr; }
    bool isActive() const override { return static_cast<bool>(m_callback); }

    double interval() const { return m_interval; }
    // How often the ticker was started, to tell a kept clock from a restarted one.
    int starts() const { return m_starts; }

    // Returns how many ticks fired.
    int advance(double seconds) {
        const Instant end = m_clock + seconds;
        int fired = 0;
        while (m_callback && m_due <= end) {
            m_clock = std::max(m_clock, m_due);
            m_due += m_interval;
            if (m_due <= m_clock)
                m_due = m_clock + m_interval;
            const Callback callback = m_callback; // it may stop or restart this ticker
            callback();
            ++fired;
        }
        m_clock = std::max(m_clock, end);
        return fired;
    }

private:
    Instant& m_clock;
    Callback m_callback;
    double m_interval = 0;
    Instant m_due = 0;
    int m_starts = 0;
};

} // namespace vok::testing

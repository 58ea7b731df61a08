#include "support/Ticker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vok {
namespace {

// A zero interval fires on the next pass of the event loop, so nothing waits on real time.
void runUntil(const std::function<bool()>& done) {
    for (int pass = 0; pass < 1000 && !done(); ++pass)
        QCoreApplication::processEvents();
}

TEST(TimerTicker, mayBeStoppedFromItsOwnCallback) {
    TimerTicker ticker;
    int calls = 0;
    auto state = std::make_shared<int>(0); // what the callback holds while it runs
    ticker.start(0, [&ticker, &calls, state] {
        ++calls;
        ticker.stop();
        ++*state; // the callback is still running after stop()
    });
    ASSERT_TRUE(ticker.isActive());

    runUntil([&] { return calls > 0; });
    runUntil([] { return false; }); // room for a tick that should not come

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(*state, 1);
    EXPECT_FALSE(ticker.isActive());
}

} // namespace
} // namespace vok

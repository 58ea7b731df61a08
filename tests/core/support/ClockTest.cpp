/*
 * Checks that a ScopedClock fixes the time Clock::now() returns within its scope, and that an
 * Error gives one sentence through both its accessors.
 */
#include "support/Error.h"
#include "support/Instant.h"

#include <gtest/gtest.h>

namespace vok {

TEST(Clock, readsTheSystemTimeUnlessPinned) {
    const Instant before = Clock::systemNow();
    EXPECT_GE(Clock::now(), before);
    {
        ScopedClock pinned(1'700'000'000.25);
        EXPECT_EQ(Clock::now(), 1'700'000'000.25);
    }
    // Fails if the pinned instant, which lies in 2023, outlives the block.
    EXPECT_GE(Clock::now(), before);
}

TEST(Error, carriesItsSentenceAsDescriptionAndWhat) {
    const Error e(QStringLiteral("Could not open the file “x”."));
    EXPECT_EQ(e.description(), QStringLiteral("Could not open the file “x”."));
    EXPECT_STREQ(e.what(), "Could not open the file “x”.");
}

} // namespace vok

/*
 * Checks the rule that decides what happens to a session when nobody touches the computer. The
 * decision depends only on the idle time, the state of the session, the moment passed in and the
 * rule's own settings, so a table of cases covers it without a real clock. The result is to do
 * nothing, to pause or to stop, and the last two carry the moment from which they apply.
 */
#include "model/IdleRule.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace vok {
namespace {

using Action = IdleRule::Action;

constexpr Instant kNow = 1'700'000'000;

// One row of the table: the rule, the idle seconds and the session state go in, and the expected
// action comes out. The first field is printed on failure to tell which row it was.
struct IdleCase {
    const char* what;
    IdleRule rule;
    double idle;
    bool running;
    bool paused;
    Action expected;
};

class IdleRuleActions : public testing::TestWithParam<IdleCase> {};

TEST_P(IdleRuleActions, decideFromIdleTimeAndSessionState) {
    const IdleCase& c = GetParam();
    EXPECT_EQ(c.rule.action(c.idle, c.running, c.paused, kNow), c.expected) << c.what;
}

// The values are the idle seconds before pausing, whether pausing is on, and the idle seconds
// before stopping.
const IdleRule kUsual{600, true, 3600};
const IdleRule kNoPausing{600, false, 3600};
const IdleRule kNoStopping{600, true, std::nullopt};

// Pause and stop reach back to when the idle time began: after 90,000 idle seconds the stop lies
// 90,000 seconds ago, not 3600. Thresholds are inclusive, and one of zero or less switches its
// action off instead of firing at once. Stopping is tested first, so with a stop time of 300 and
// an away time of 600 the session is stopped at 300.
INSTANTIATE_TEST_SUITE_P(
    IdleRule, IdleRuleActions,
    testing::Values(
        IdleCase{"running, just under the away time", kUsual, 599, true, false, Action::nothing()},
        IdleCase{"running, exactly the away time", kUsual, 600, true, false,
                 Action::pause(kNow - 600)},
        IdleCase{"running, exactly the stop time", kUsual, 3600, true, false,
                 Action::stop(kNow - 3600)},
        IdleCase{"running, long past the stop time", kUsual, 90'000, true, false,
                 Action::stop(kNow - 90'000)},
        IdleCase{"paused sessions are never paused again", kUsual, 1000, false, true,
                 Action::nothing()},
        IdleCase{"paused sessions are stopped", kUsual, 3600, false, true,
                 Action::stop(kNow - 3600)},
        IdleCase{"no session open", kUsual, 100'000, false, false, Action::nothing()},
        IdleCase{"pausing switched off", kNoPausing, 3599, true, false, Action::nothing()},
        IdleCase{"pausing off still stops", kNoPausing, 3600, true, false,
                 Action::stop(kNow - 3600)},
        IdleCase{"stop time absent", kNoStopping, 1e9, true, false, Action::pause(kNow - 1e9)},
        IdleCase{"stop time absent, paused", kNoStopping, 1e9, false, true, Action::nothing()},
        IdleCase{"stop time zero", IdleRule{600, true, 0}, 1e9, false, true, Action::nothing()},
        IdleCase{"stop time negative", IdleRule{600, true, -60}, 1e9, false, true,
                 Action::nothing()},
        IdleCase{"away time zero", IdleRule{0, true, std::nullopt}, 1e9, true, false,
                 Action::nothing()},
        IdleCase{"away time negative", IdleRule{-1, true, std::nullopt}, 1e9, true, false,
                 Action::nothing()},
        IdleCase{"stop tested before pause", IdleRule{600, true, 300}, 300, true, false,
                 Action::stop(kNow - 300)},
        IdleCase{"idle time not a number", kUsual, std::numeric_limits<double>::quiet_NaN(), true,
                 false, Action::nothing()}));

TEST(IdleRuleAction, equalityComparesTheMomentOnlyForPauseAndStop) {
    EXPECT_EQ(Action::pause(10), Action::pause(10));
    EXPECT_NE(Action::pause(10), Action::pause(11));
    EXPECT_NE(Action::pause(10), Action::stop(10));
    EXPECT_EQ(Action::nothing(), Action::nothing());
}

TEST(IdleRule, equalityIsFieldWise) {
    // Leaving out the stop time is the same as giving none.
    EXPECT_EQ((IdleRule{600, true, std::nullopt}), (IdleRule{600, true}));
    EXPECT_EQ(IdleRule(), (IdleRule{0, false}));
    // No stop time and a stop time of 0 both mean no stopping, yet as settings they remain
    // different values.
    EXPECT_NE((IdleRule{600, true, std::nullopt}), (IdleRule{600, true, 0}));
    EXPECT_NE((IdleRule{600, true, 60}), (IdleRule{600, false, 60}));
}

} // namespace
} // namespace vok

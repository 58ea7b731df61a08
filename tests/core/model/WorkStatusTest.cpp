/*
 * Checks how a number of worked seconds becomes a mood. Spot checks fix the table's size, order
 * and some of its rows, and a separate value stands for no work at all. The lookup is then probed
 * around the table's thresholds, where an off-by-one or a rounding step would show.
 */
#include "model/WorkStatus.h"
#include "common/Printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace vok {
namespace {

TEST(WorkStatus, tableHoldsTheSevenMoodsInOrder) {
    const auto& table = WorkStatus::allCases();
    ASSERT_EQ(table.size(), 7u);
    EXPECT_EQ(table[0], (WorkStatus{QStringLiteral("Off the mark"), QStringLiteral("status-start"),
                                    QString::fromUtf8("\xF0\x9F\x8F\x83"), 0}));
    EXPECT_EQ(table[1], (WorkStatus{QStringLiteral("Good start"), QStringLiteral("status-good"),
                                    QString::fromUtf8("\xE2\x98\x95\xEF\xB8\x8F"), 1800}));
    EXPECT_EQ(table[6], (WorkStatus{QStringLiteral("Go home"), QStringLiteral("status-home"),
                                    QString::fromUtf8("\xF0\x9F\x8C\x99"), 39600}));
    EXPECT_EQ(table[3].id(), QStringLiteral("status-strong"));
    // Thresholds must rise strictly: if two rows shared one, a lookup that takes the last row
    // reached could never return the earlier of them.
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].from, table[i].from);
}

TEST(WorkStatus, notStartedIsSeparateFromTheTable) {
    const WorkStatus& none = WorkStatus::notStarted();
    EXPECT_EQ(none, (WorkStatus{QStringLiteral("Nothing yet"), QStringLiteral("status-none"),
                                QString::fromUtf8("\xF0\x9F\x8C\xB7"), 0}));
    // The first row also starts at 0, so the threshold can't tell the two apart; the difference
    // has to come from the other fields.
    for (const WorkStatus& status : WorkStatus::allCases())
        EXPECT_NE(status, none);
}

TEST(WorkStatus, forTimePicksTheLastRowReached) {
    const struct {
        double seconds;
        const char* phrase; // nullptr: absent
    } cases[] = {
        {0, nullptr},
        {-1, nullptr},
        {-std::numeric_limits<double>::infinity(), nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
        {0.001, "Off the mark"},
        {1, "Off the mark"},
        {1799, "Off the mark"},
        {1800, "Good start"},
        {7199.9, "Good start"},
        {7200, "Nice going"},
        {14400, "Strong day"},
        {21600, "Solid work"},
        {28800, "Big day"},
        {39599, "Big day"},
        {39600, "Go home"},
        {1e12, "Go home"},
        {std::numeric_limits<double>::infinity(), "Go home"},
    };
    // Zero seconds gives no row although the first one starts at 0, while 0.001 already picks it.
    // The value 7199.9 must stay at "Good start", so nothing may round it up to 7200 before
    // comparing.
    for (const auto& c : cases) {
        const auto status = WorkStatus::forTime(c.seconds);
        if (c.phrase == nullptr) {
            EXPECT_FALSE(status.has_value()) << c.seconds;
        } else {
            ASSERT_TRUE(status.has_value()) << c.seconds;
            EXPECT_EQ(status->phrase, QString::fromUtf8(c.phrase)) << c.seconds;
        }
    }
}

} // namespace
} // namespace vok

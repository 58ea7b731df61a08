#include "support/ZoneOffsets.h"
#include "support/Calendar.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace vok {
namespace {

qint64 utcSeconds(const char* text) {
    const QDateTime dt = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate);
    return QDateTime(dt.date(), dt.time(), QTimeZone::utc()).toSecsSinceEpoch();
}

} // namespace

// Stretches without a change at one end: before a zone's first change, after its last one, a
// zone that never changes, and fixed offsets. Each is met forward, back and in random order.
TEST(ZoneOffsets, StretchesOpenAtOneEndAgreeWithTheTimeZoneDatabase) {
    const struct {
        const char* zone;
        const char* from;
        const char* to;
    } cases[] = {
        {"Asia/Tokyo", "1947-01-01T00:00:00", "2030-01-01T00:00:00"}, // no change since 1951
        {"Asia/Kolkata", "1850-01-01T00:00:00", "1960-01-01T00:00:00"},
        {"Europe/Amsterdam", "1800-01-01T00:00:00", "1925-01-01T00:00:00"},
        {"America/Phoenix", "1960-01-01T00:00:00", "2040-01-01T00:00:00"},
        {"Etc/GMT-3", "1900-01-01T00:00:00", "2100-01-01T00:00:00"},
        {"UTC+05:30", "1900-01-01T00:00:00", "2100-01-01T00:00:00"},
    };
    for (const auto& c : cases) {
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid()) << c.zone;
        std::vector<qint64> moments;
        for (qint64 t = utcSeconds(c.from); t < utcSeconds(c.to); t += 23 * 86400 + 3607)
            moments.push_back(t);
        std::vector<qint64> shuffled = moments;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
        moments.insert(moments.end(), moments.rbegin(), moments.rend());
        moments.insert(moments.end(), shuffled.begin(), shuffled.end());

        ZoneOffsets own(zone);
        const Calendar calendar = Calendar::gregorian(zone);
        for (const qint64 t : moments) {
            const int expected = zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(t, Qt::UTC));
            ASSERT_EQ(own.at(t), expected) << c.zone << " " << t;
            ASSERT_EQ(calendar.offsetFromUtc(Instant(t)), expected) << c.zone << " " << t;
        }
    }
    // A zone that is no zone has no offset.
    EXPECT_EQ(ZoneOffsets(QTimeZone()).at(0), 0);
}

TEST(ZoneOffsets, OneThreadSharesTheOffsetsOfAZoneUntilManyOthersCome) {
    // A thread of its own starts with no zones kept.
    std::thread([] {
        const QTimeZone amsterdam("Europe/Amsterdam");
        const auto first = ZoneOffsets::of(amsterdam);
        EXPECT_EQ(ZoneOffsets::of(QTimeZone("Europe/Amsterdam")), first);
        for (const char* other :
             {"Asia/Tokyo", "UTC", "Europe/London", "America/New_York", "Asia/Kolkata",
              "Australia/Sydney", "Africa/Cairo", "Europe/Paris"})
            EXPECT_NE(ZoneOffsets::of(QTimeZone(other)), first) << other;
        // Dropped from the thread's list, still whole for whoever holds it.
        EXPECT_NE(ZoneOffsets::of(amsterdam), first);
        EXPECT_EQ(first->at(utcSeconds("2024-07-01T00:00:00")), 7200);
    }).join();
}

} // namespace vok

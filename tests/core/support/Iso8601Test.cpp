/*
 * Checks the writing and strict reading of times as ISO 8601 text, with an Instant counted in
 * seconds from 1970 UTC. Expected instants come from literals or from Qt through at(). The writer
 * is tried at the ends of its range, around the 1582 calendar reform and over repeated days; the
 * reader on valid offsets, a list of near misses and fractions. Whole seconds must also survive
 * being written and read back.
 */
#include "support/Iso8601.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace vok {
namespace {

Instant at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return static_cast<Instant>(
        QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()).toSecsSinceEpoch());
}

} // namespace

TEST(Iso8601, writesWholeSecondsInUtc) {
    struct Case {
        Instant t;
        const char* text;
    };
    // Fractions round down, not towards zero: half a second before 1970 belongs to 23:59:59 of the
    // day before.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1709632800, "2024-03-05T10:00:00Z"},
        {1709632800.999, "2024-03-05T10:00:00Z"},
        {-0.5, "1969-12-31T23:59:59Z"},
        {at(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z"},
        {kDistantPast, "0001-01-01T00:00:00Z"},
        // The reform: the day after 4 October 1582 was 15 October.
        {at(1582, 10, 15), "1582-10-15T00:00:00Z"},
        {at(1582, 10, 15) - 1, "1582-10-04T23:59:59Z"},
        {at(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(iso8601String(c.t), QString::fromLatin1(c.text)) << c.text;
    // One second beyond either end of the years 1 to 9999, or a NaN, gives no text.
    EXPECT_FALSE(tryIso8601String(kDistantPast - 1));
    EXPECT_FALSE(tryIso8601String(at(9999, 12, 31, 23, 59, 59) + 1));
    EXPECT_FALSE(tryIso8601String(std::numeric_limits<double>::quiet_NaN()));
}

TEST(Iso8601, writesTheRightDayWhateverWasWrittenBefore) {
    // Days that share a remembered slot, written in turns, and a run across a leap day.
    const Instant base = at(2024, 2, 20, 12, 30, 15);
    // The offsets 0, 4, 8 and -4 are multiples of four days apart, as are 1, 5 and 365. Coming
    // back to 0 between them shows whether a remembered day is wrongly used for another one.
    const int offsets[] = {0, 4, 0, 8, 4, 1, 5, 0, -4, 365, 0};
    // The second pass starts with whatever the first one left remembered.
    for (int n = 0; n < 2; ++n) {
        for (int days : offsets) {
            const Instant t = base + days * 86400.0;
            const QString expected = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC)
                                         .toString(Qt::ISODate);
            EXPECT_EQ(iso8601String(t), expected) << days;
        }
    }
    // Offset 9 is 29 February and offset 10 is 1 March.
    for (int day = 0; day < 20; ++day) {
        const Instant t = at(2024, 2, 20) + day * 86400.0;
        EXPECT_EQ(
            iso8601String(t),
            QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC).toString(Qt::ISODate));
    }
}

TEST(Iso8601, readsInternetDateTimeWithZOrAnOffset) {
    struct Case {
        const char* text;
        Instant t;
    };
    // The offset is subtracted from the written time: 05:30 at -04:30 is 05:30 plus 4:30, or 10:00
    // UTC.
    const Case cases[] = {
        {"2024-03-05T10:00:00Z", 1709632800},
        {"2024-03-05T11:00:00+01:00", 1709632800},
        {"2024-03-05T05:30:00-04:30", 1709632800},
        {"2024-03-05T10:00:00-00:00", 1709632800},
        {"2024-02-29T23:59:59Z", at(2024, 2, 29, 23, 59, 59)},
        {"0001-01-01T00:00:00Z", kDistantPast},
        {"1582-10-04T23:59:59Z", at(1582, 10, 15) - 1},
        {"9999-12-31T23:59:59Z", at(9999, 12, 31, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        // An empty result compares unequal to any instant, so a refused text fails here too.
        EXPECT_EQ(parseIso8601(QString::fromLatin1(c.text)), c.t) << c.text;
        EXPECT_EQ(parseIso8601WithFractions(QString::fromLatin1(c.text)), c.t) << c.text;
    }
}

TEST(Iso8601, roundTripsEveryWholeSecondIncludingTheDistantPast) {
    for (const Instant t : {kDistantPast, at(1000, 6, 15, 12), at(1582, 10, 4, 12), 0.0,
                            -86400.0 * 365, 1709632800.0, at(2100, 3, 1)}) {
        const auto back = parseIso8601(iso8601String(t));
        ASSERT_TRUE(back) << iso8601String(t).toStdString();
        EXPECT_EQ(*back, t);
    }
}

TEST(Iso8601, refusesAnythingButTheStrictForm) {
    for (const char* text : {
             "",
             "2024-03-05T10:00:00",       // no zone
             "2024-03-05 10:00:00Z",      // blank instead of T
             "2024-03-05t10:00:00z",      // lower case
             "2024-03-05T10:00:00.5Z",    // fraction
             "2024-03-05T10:00Z",         // no seconds
             "2024-3-05T10:00:00Z",       // short month
             " 2024-03-05T10:00:00Z",     // leading blank
             "2024-03-05T10:00:00Z ",     // trailing blank
             "2024-03-05T10:00:00ZZ",     // trailing text
             "+2024-03-05T10:00:00Z",     // sign
             "2024-03-05T10:00:00+0100",  // offset without colon
             "2024-03-05T10:00:00+01",    // short offset
             "2024-03-05T10:00:00+24:00", // offset hour
             "2024-02-30T10:00:00Z",      // no such day
             "2023-02-29T10:00:00Z",      // not a leap year
             "2024-13-01T10:00:00Z",      // no such month
             "2024-00-01T10:00:00Z",      // month zero
             "2024-03-00T10:00:00Z",      // day zero
             "2024-03-05T24:00:00Z",      // hour 24
             "2024-03-05T10:60:00Z",      // minute 60
             "2024-03-05T10:00:60Z",      // leap second
             "0000-01-01T00:00:00Z",      // year zero
             "1582-10-10T00:00:00Z",      // skipped by the reform
         })
        EXPECT_FALSE(parseIso8601(QString::fromLatin1(text))) << text;
    // These digits lie outside Latin-1, so the text is passed as UTF-16 instead of joining the
    // list above.
    EXPECT_FALSE(parseIso8601(u"２０２４-03-05T10:00:00Z")) << "full-width digits";
}

TEST(Iso8601, readsFractionsOnlyWhenAskedTo) {
    // A quarter and a half are exact in binary, so the results can be compared for equality.
    EXPECT_EQ(parseIso8601WithFractions(u"2024-03-05T10:00:00.25Z"), 1709632800.25);
    EXPECT_EQ(parseIso8601WithFractions(u"2024-03-05T11:00:00.5+01:00"), 1709632800.5);
    // A point needs at least one digit after it, and a comma is no substitute.
    EXPECT_FALSE(parseIso8601WithFractions(u"2024-03-05T10:00:00.Z"));
    EXPECT_FALSE(parseIso8601WithFractions(u"2024-03-05T10:00:00,5Z"));
}

} // namespace vok

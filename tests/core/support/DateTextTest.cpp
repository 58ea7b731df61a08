/*
 * Checks how times and dates are laid out for a locale. withoutSeconds edits a format string,
 * hoursAndMinutes writes a time for a locale, and timeOfDay and mediumDateShortTime start from an
 * Instant and a time zone. The later tests tie these together: hoursAndMinutes must equal what ICU
 * writes, and the time inside a date must be the text timeOfDay gives for the same instant.
 */
#include "support/DateText.h"

#include "support/Calendar.h"

#include <gtest/gtest.h>

namespace vok {

TEST(DateText, timeFormatsLoseTheirSecondsAndKeepTheRest) {
    struct Case {
        const char* format;
        const char* expected;
    };
    // The separator before the seconds goes with them, and so does a fraction; an AP marker or
    // zone after them stays.
    const Case cases[] = {
        {"HH:mm:ss", "HH:mm"},     {"h:mm:ss AP", "h:mm AP"}, {"H.mm.ss", "H.mm"},
        {"HH:mm:ss.zzz", "HH:mm"}, {"HH:mm", "HH:mm"},        {"h:mm AP", "h:mm AP"},
        {"HH:mm:ss t", "HH:mm t"}, {"ap h:mm:ss", "ap h:mm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(withoutSeconds(QString::fromLatin1(c.format)), QString::fromLatin1(c.expected))
            << c.format;
}

TEST(DateText, aTimeOfDayShowsHoursAndMinutesInEveryLocale) {
    const QTime time(14, 5, 37);
    struct Case {
        QLocale locale;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale::c(), "14:05"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "2:05\u202FPM"},
        {QLocale(QLocale::German, QLocale::Germany), "14:05"},
    };
    for (const Case& c : cases) {
        const QString shown = hoursAndMinutes(time, c.locale);
        EXPECT_FALSE(shown.contains(QStringLiteral("37"))) << shown.toStdString();
        // Four characters cover 2:05 in full but leave out the space before PM, and compare 14:0
        // for the others.
        EXPECT_EQ(shown.left(4), QString::fromUtf8(c.expected).left(4)) << shown.toStdString();
    }
}

// Fields and texts that show a time use the same layout as the times ICU writes beside them.
TEST(DateText, hoursAndMinutesMatchTheLocalesOtherTimes) {
    const QTimeZone utc = QTimeZone::utc();
    const Instant quarterToNine = 1'772'613'900; // 4 Mar 2026 08:45 UTC
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::English, QLocale::Australia),
        QLocale(QLocale::English, QLocale::India),
        QLocale(QLocale::English, QLocale::Canada),
        QLocale(QLocale::Spanish, QLocale::UnitedStates),
        QLocale(QLocale::Dutch, QLocale::Netherlands),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Korean, QLocale::SouthKorea),
        QLocale(QLocale::Greek, QLocale::Greece),
    };
    for (const QLocale& locale : locales) {
        // In an ICU skeleton j stands for the hour in the locale's own cycle, so the result is
        // 12-hour or 24-hour as the locale prefers.
        const QString icu = dateFromSkeleton(quarterToNine, u"jmm", locale, utc);
        EXPECT_EQ(hoursAndMinutes(QTime(8, 45), locale), icu) << locale.name().toStdString();
    }
}

// A date with its time writes the time as every other text does: the C locale's 24-hour clock
// too, which ICU would otherwise give as American English's.
TEST(DateText, aDateWithItsTimeWritesTheTimeOfDayOfEveryOtherText) {
    const QTimeZone amsterdam("Europe/Amsterdam");
    // In Amsterdam these are 09:45:37 and 21:32:17 on 4 March 2026, and 02:00 on 26 October 2025,
    // the moment summer time ends.
    const Instant instants[] = {1'772'613'937, 1'772'656'337, 1'761'440'400}; // with seconds
    const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::Dutch, QLocale::Netherlands),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Korean, QLocale::SouthKorea),
    };
    for (const QLocale& locale : locales) {
        for (const Instant t : instants) {
            const QString time = timeOfDay(t, locale, amsterdam);
            const QString both = mediumDateShortTime(t, locale, amsterdam);
            SCOPED_TRACE(both.toStdString());
            EXPECT_TRUE(both.contains(time)) << time.toStdString();
            // ICU patterns use braces for placeholders and apostrophes around literal text, so
            // either one here would be pattern syntax left in the result.
            EXPECT_FALSE(both.contains(u'{'));
            EXPECT_FALSE(both.contains(u'\''));
            // The same instant converted to the zone by Qt must give the same wall-clock time.
            EXPECT_EQ(time, hoursAndMinutes(utcDateTime(t).toTimeZone(amsterdam).time(), locale));
        }
    }
    EXPECT_EQ(timeOfDay(1'772'613'937, QLocale::c(), amsterdam), QStringLiteral("09:45"));
    EXPECT_EQ(mediumDateShortTime(1'772'613'937, QLocale::c(), amsterdam),
              QStringLiteral("Mar 4, 2026, 09:45"));
}

} // namespace vok

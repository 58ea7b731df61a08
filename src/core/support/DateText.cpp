#include "support/DateText.h"

#include "support/Calendar.h"
#include "support/NumberText.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

#include <memory>

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>

namespace vok {
namespace {

struct DateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using DateFormat = std::shared_ptr<UDateFormat>;

QByteArray icuLocaleId(const QLocale& locale) {
    if (locale.language() == QLocale::C)
        return QByteArrayLiteral("en_US_POSIX");
    char id[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1();
    uloc_forLanguageTag(tag.constData(), id, sizeof id, nullptr, &status);
    if (U_FAILURE(status) || id[0] == 0)
        return locale.name().toLatin1();
    return QByteArray(id);
}

// ICU knows IANA names; a zone made from a fixed offset is passed as "GMT+hh:mm".
QString icuZoneId(const QTimeZone& zone, Instant t) {
    const QByteArray id = zone.id();
    if (zone.isValid() && !id.startsWith("UTC+") && !id.startsWith("UTC-"))
        return QString::fromLatin1(id);
    const int offset = zone.isValid() ? zone.offsetFromUtc(utcDateTime(t)) : 0;
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("GMT") + (offset < 0 ? u'-' : u'+') + zeroPadded(minutes / 60, 2) + u':' +
           zeroPadded(minutes % 60, 2);
}

DateFormat open(UDateFormatStyle time, UDateFormatStyle date, const QByteArray& localeId,
                const QString& zoneId, const UChar* pattern, int32_t patternLength) {
    UErrorCode status = U_ZERO_ERROR;
    UDateFormat* made =
        udat_open(time, date, localeId.constData(), reinterpret_cast<const UChar*>(zoneId.utf16()),
                  int32_t(zoneId.size()), pattern, patternLength, &status);
    if (U_FAILURE(status)) {
        if (made)
            udat_close(made);
        return nullptr;
    }
    return DateFormat(made, DateFormatCloser());
}

QString format(const DateFormat& format, Instant t) {
    UErrorCode status = U_ZERO_ERROR;
    UChar buffer[256];
    const int32_t length =
        udat_format(format.get(), t * 1000.0, buffer, int32_t(std::size(buffer)), nullptr, &status);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

} // namespace

QString dateFromSkeleton(Instant t, const char16_t* skeleton, const QLocale& locale,
                         const QTimeZone& zone) {
    thread_local QHash<QString, DateFormat> cache;
    const QByteArray localeId = icuLocaleId(locale);
    const QString zoneId = icuZoneId(zone, t);
    const QString key =
        QString::fromLatin1(localeId) + u'|' + zoneId + u'|' + QString::fromUtf16(skeleton);
    DateFormat formatter = cache.value(key);
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        UDateTimePatternGenerator* generator = udatpg_open(localeId.constData(), &status);
        if (U_FAILURE(status))
            return {};
        UChar pattern[128];
        const int32_t length =
            udatpg_getBestPattern(generator, reinterpret_cast<const UChar*>(skeleton), -1, pattern,
                                  int32_t(std::size(pattern)), &status);
        udatpg_close(generator);
        if (U_FAILURE(status))
            return {};
        formatter = open(UDAT_PATTERN, UDAT_PATTERN, localeId, zoneId, pattern, length);
        if (!formatter)
            return {};
        cache.insert(key, formatter);
    }
    return format(formatter, t);
}

namespace {

// How the locale joins a date and a time ("{1}, {0}" in English), with its quoting undone;
// a comma and a blank where ICU gives none.
QString dateTimeGlue(const QByteArray& localeId) {
    thread_local QHash<QByteArray, QString> cache;
    auto found = cache.constFind(localeId);
    if (found != cache.constEnd())
        return *found;
    QString glue = QStringLiteral("{1}, {0}");
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(localeId.constData(), &status);
    if (U_SUCCESS(status)) {
        int32_t length = 0;
        const UChar* pattern = udatpg_getDateTimeFormat(generator, &length);
        const QString given =
            QString::fromUtf16(reinterpret_cast<const char16_t*>(pattern), length);
        if (given.contains(QStringLiteral("{0}")) && given.contains(QStringLiteral("{1}"))) {
            glue.clear();
            for (qsizetype i = 0; i < given.size(); ++i) {
                if (given[i] != u'\'')
                    glue += given[i];
                else if (i + 1 < given.size() && given[i + 1] == u'\'')
                    glue += given[++i];
            }
        }
        udatpg_close(generator);
    }
    return *cache.insert(localeId, glue);
}

} // namespace

QString mediumDateShortTime(Instant t, const QLocale& locale, const QTimeZone& zone) {
    // Opening a formatter costs far more than formatting with it, and lists format one
    // date per row.
    thread_local QHash<QString, DateFormat> cache;
    const QByteArray localeId = icuLocaleId(locale);
    const QString zoneId = icuZoneId(zone, t);
    const QString key = QString::fromLatin1(localeId) + u'|' + zoneId;
    DateFormat formatter = cache.value(key);
    if (!formatter) {
        formatter = open(UDAT_NONE, UDAT_MEDIUM, localeId, zoneId, nullptr, 0);
        if (formatter)
            cache.insert(key, formatter);
    }
    QString date = formatter ? format(formatter, t) : QString();
    if (date.isEmpty())
        date = locale.toString(utcDateTime(t).toTimeZone(zone).date(), QLocale::ShortFormat);
    // The time as every other text and field writes it.
    QString text = dateTimeGlue(localeId);
    return text.replace(QStringLiteral("{1}"), date)
        .replace(QStringLiteral("{0}"), timeOfDay(t, locale, zone));
}

QString withoutSeconds(QString format) {
    // A seconds field with the separator before it, and any fraction after it.
    static const QRegularExpression seconds(QStringLiteral("[:.,]?\\s?ss?(?:[.,]z+)?"));
    format.remove(seconds);
    return format.trimmed();
}

namespace {

// ICU's pattern as a Qt display format; empty where it holds a field Qt has no match for
// (day periods such as "in the morning", hours counted from 0 to 11).
QString qtTimeFormat(const QString& pattern) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // A quoted literal, quotes and all: Qt reads the same quoting.
            qsizetype end = i + 1;
            while (end < pattern.size() && pattern[end] != u'\'')
                ++end;
            out += pattern.mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        i += run;
        if (c == u'h' || c == u'H')
            out += QString(run > 1 ? 2 : 1, c);
        else if (c == u'm')
            out += QStringLiteral("mm");
        else if (c == u'a')
            out += QStringLiteral("Ap"); // the locale's own AM/PM text
        else if (c.isLetter())
            return {};
        else
            out += QString(run, c);
    }
    return out;
}

// The pattern ICU picks for hours and minutes in the locale's own clock ("jmm").
QString icuHoursAndMinutes(const QLocale& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* generator = udatpg_open(icuLocaleId(locale).constData(), &status);
    if (U_FAILURE(status))
        return {};
    UChar pattern[64];
    const int32_t length =
        udatpg_getBestPattern(generator, u"jmm", -1, pattern, int32_t(std::size(pattern)), &status);
    udatpg_close(generator);
    if (U_FAILURE(status))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(pattern), length);
}

} // namespace

QString hoursAndMinutesFormat(const QLocale& locale) {
    // The same layout as every other time the program shows through ICU: Qt's own short
    // format can differ from it ("08:45" beside "8:45 AM").
    thread_local QHash<QString, QString> cache;
    // bcp47Name() drops likely subtags: "en" stands for both C and en_US.
    const QString key = locale.name() + u'|' + locale.bcp47Name();
    auto found = cache.constFind(key);
    if (found == cache.constEnd()) {
        // The C locale keeps its 24-hour clock; ICU would read it as American English.
        QString format =
            locale.language() == QLocale::C ? QString() : qtTimeFormat(icuHoursAndMinutes(locale));
        if (format.isEmpty())
            format = withoutSeconds(locale.timeFormat(QLocale::ShortFormat));
        found = cache.insert(key, format);
    }
    return *found;
}

QString hoursAndMinutes(QTime time, const QLocale& locale) {
    return locale.toString(time, hoursAndMinutesFormat(locale));
}

QString timeOfDay(Instant t, const QLocale& locale, const QTimeZone& zone) {
    return hoursAndMinutes(utcDateTime(t).toTimeZone(zone).time(), locale);
}

} // namespace vok

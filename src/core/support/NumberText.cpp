/*
 * Converts numbers to text and checks conversions back to 64-bit integers. The fixed form comes
 * from std::to_chars, the shortest form from the JSON number writer, and the locale form from ICU
 * formatters cached on each thread. Both decimal functions hand non-finite values to
 * shortestDouble, which names them itself because the JSON writer takes finite numbers only. When
 * ICU reports an error, the locale form falls back to fixedDecimals. Conversions to integers give
 * an empty optional for input that does not fit.
 */
#include "support/NumberText.h"

#include "support/JsonWriter.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <unicode/unumberformatter.h>

namespace vok {

QString zeroPadded(long long value, int width) {
    char digits[24];
    // Magnitude as unsigned so the most negative value does not overflow.
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int length = static_cast<int>(end - digits);
    // The sign counts toward the width: for -42 and width 5 this is 5 - 2 - 1 = 2 zeros, giving
    // "-0042". A number wider than the width would make the difference negative; the max turns
    // that into no padding, and no digit is cut.
    const int zeros = std::max(0, width - length - (negative ? 1 : 0));
    QString result;
    result.reserve((negative ? 1 : 0) + zeros + length);
    if (negative)
        result += u'-';
    result.append(QString(zeros, u'0'));
    result.append(QLatin1StringView(digits, length));
    return result;
}

QString fixedDecimals(double value, int fractionDigits) {
    if (!std::isfinite(value))
        return shortestDouble(value);
    fractionDigits = std::clamp(fractionDigits, 0, 100);
    // Large enough for the longest result: a sign, 309 integer digits for the biggest double, the
    // point and 100 fraction digits make 411 characters. Raising the clamp above means checking
    // this size again.
    char buffer[512];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::fixed, fractionDigits);
    if (ec != std::errc())
        return {};
    return QString::fromLatin1(buffer, end - buffer);
}

QString fixed2(double value) {
    return fixedDecimals(value, 2);
}

QString shortestDouble(double value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    return QString::fromLatin1(jsonNumber(value));
}

namespace {

struct FormatterDeleter {
    void operator()(UNumberFormatter* f) const { unumf_close(f); }
};
struct ResultDeleter {
    void operator()(UFormattedNumber* r) const { unumf_closeResult(r); }
};

// Building an ICU formatter is costly; keep one per locale and digit count on each thread.
UNumberFormatter* decimalFormatter(const QLocale& locale, int fractionDigits) {
    // The cache owns the formatters, so callers must not close the returned pointer or keep it
    // beyond the life of this thread.
    thread_local QHash<QString, std::shared_ptr<UNumberFormatter>> cache;
    const QString localeId = locale.bcp47Name();
    const QString key = localeId + u'|' + QString::number(fractionDigits);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it->get();
    QString skeleton = fractionDigits > 0 ? u'.' + QString(fractionDigits, u'0')
                                          : QStringLiteral("precision-integer");
    skeleton += QStringLiteral(" group-off rounding-mode-half-even");
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray icuLocale = locale.name().toLatin1();
    UNumberFormatter* formatter = unumf_openForSkeletonAndLocale(
        reinterpret_cast<const UChar*>(skeleton.utf16()), static_cast<int32_t>(skeleton.size()),
        icuLocale.constData(), &status);
    // A failure is not cached, so the next call with the same locale and digit count tries to open
    // the formatter again.
    if (U_FAILURE(status)) {
        if (formatter)
            unumf_close(formatter);
        return nullptr;
    }
    std::shared_ptr<UNumberFormatter> owned(formatter, FormatterDeleter());
    cache.insert(key, owned);
    return formatter;
}

} // namespace

QString localeDecimalString(double value, const QLocale& locale, int fractionDigits) {
    fractionDigits = std::clamp(fractionDigits, 0, 20);
    if (!std::isfinite(value))
        return shortestDouble(value);
    UNumberFormatter* formatter = decimalFormatter(locale, fractionDigits);
    if (!formatter)
        return fixedDecimals(value, fractionDigits);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UFormattedNumber, ResultDeleter> result(unumf_openResult(&status));
    if (U_FAILURE(status))
        return fixedDecimals(value, fractionDigits);
    unumf_formatDouble(formatter, value, result.get(), &status);
    UChar buffer[128];
    const int32_t length = unumf_resultToString(result.get(), buffer, 128, &status);
    // Text longer than the buffer also sets a failing status, so a value such as 1e200 comes back
    // from fixedDecimals with "." whatever the locale. Exactly 128 units merely lack the
    // terminator, which ICU reports as a warning; the explicit length below makes up for it.
    if (U_FAILURE(status) || length > 128)
        return fixedDecimals(value, fractionDigits);
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

std::optional<long long> toInt64(double value) {
    // 2^63 is exactly representable; every double below it (and at or above -2^63) fits.
    constexpr double limit = 9223372036854775808.0;
    // Written as a negated range test so that NaN, which fails both comparisons, is turned away
    // too. The cast below is undefined for values out of range.
    if (!(value >= -limit && value < limit))
        return std::nullopt;
    return static_cast<long long>(value);
}

double roundHalfAwayFromZero(double value) {
    return std::round(value);
}

std::optional<long long> roundedToInt64(double value) {
    return toInt64(roundHalfAwayFromZero(value));
}

std::optional<long long> decimalInteger(QStringView text, bool allowMinus) {
    QStringView digits = text;
    if (digits.startsWith(u'+') || (allowMinus && digits.startsWith(u'-')))
        digits = digits.mid(1);
    // The shape is checked here because toLongLong alone would accept surrounding whitespace. A
    // lone sign leaves nothing to check and is refused, and so is a second sign, as in "+-5".
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    // Parses the text with its sign, so that -9223372036854775808 fits although its digits alone
    // would overflow.
    const long long value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace vok

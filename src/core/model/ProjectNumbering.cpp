/*
 * Splits a numbering pattern into lead, width and tail for the year of a given moment, then uses
 * those parts both ways: to read the sequence out of an existing number and to build a new one.
 * next() and matches() both parse first and give up when the pattern has no usable field. Patterns
 * and numbers pass through the same canonical form, so composed and decomposed spellings agree.
 */
#include "model/ProjectNumbering.h"

#include "support/NumberText.h"
#include "support/TextFolding.h"

#include <algorithm>
#include <limits>

namespace vok {

namespace {

// Text as people typed it may be composed or decomposed; compare one form.
QString composed(QStringView text) {
    return canonicalForm(text);
}

} // namespace

std::optional<ProjectNumbering::Parts>
ProjectNumbering::Parts::parse(QStringView pattern, Instant now, const Calendar& calendar) {
    const int year = calendar.date(now).year();
    QString text = composed(pattern);
    // The year goes in first, because the first brace left over is taken as the sequence field. In
    // 2025 "P{yy}{000}" becomes "P25{000}": lead "P25", width 3, empty tail.
    text.replace(QStringLiteral("{yyyy}"), zeroPadded(year, 4));
    text.replace(QStringLiteral("{yy}"), zeroPadded(year % 100, 2));

    const qsizetype open = text.indexOf(u'{');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = text.indexOf(u'}', open + 1);
    if (close < 0)
        return std::nullopt;
    const QStringView field = QStringView(text).sliced(open + 1, close - open - 1);
    if (field.isEmpty() || field.size() > maximumWidth ||
        !std::all_of(field.begin(), field.end(), [](QChar c) { return c == u'0'; }))
        return std::nullopt;
    return Parts{text.first(open), text.sliced(close + 1), static_cast<int>(field.size())};
}

std::optional<qint64> ProjectNumbering::Parts::sequence(QStringView number) const {
    const QString t = composed(trimmed(number));
    if (!t.startsWith(lead) || !t.endsWith(tail))
        return std::nullopt;
    // Lead and tail may not share characters: with lead "A1" and tail "1", the text "A1" passes
    // both tests above, yet would leave a middle of negative length.
    if (lead.size() + tail.size() > t.size())
        return std::nullopt;
    const QStringView middle =
        QStringView(t).sliced(lead.size(), t.size() - lead.size() - tail.size());
    if (middle.size() != width)
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : middle) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0'); // at most 18 digits: cannot overflow
    }
    return value;
}

QString ProjectNumbering::Parts::number(qint64 sequence) const {
    return lead + zeroPadded(sequence, width) + tail;
}

std::optional<QString> ProjectNumbering::next(QStringView pattern, const QStringList& existing,
                                              Instant now, const Calendar& calendar) {
    const auto parts = Parts::parse(pattern, now, calendar);
    if (!parts)
        return std::nullopt;
    // Numbers that do not fit are skipped, so without a fitting one the sequence starts at 1. For
    // "P25{000}", "P25007" and "P24090" lead to "P25008".
    qint64 highest = 0;
    for (const QString& number : existing) {
        if (const auto sequence = parts->sequence(number))
            highest = std::max(highest, *sequence);
    }
    if (highest == std::numeric_limits<qint64>::max())
        return std::nullopt;
    return parts->number(highest + 1);
}

bool ProjectNumbering::matches(QStringView number, QStringView pattern, Instant now) {
    const auto parts = Parts::parse(pattern, now, Calendar::current());
    return parts && parts->sequence(number).has_value();
}

} // namespace vok

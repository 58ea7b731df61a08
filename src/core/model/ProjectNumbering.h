#pragma once

#include "support/Calendar.h"
#include "support/Instant.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vok {

// Turns a numbering pattern such as "P{yy}{000}" into the next free project number.
// "{yyyy}" stands for the four-digit year, "{yy}" for its last two digits, and the first
// brace field of zeros for the zero-padded sequence.
class ProjectNumbering {
public:
    ProjectNumbering() = delete;

    // A pattern parsed for one year: lead (year filled in), sequence width, tail.
    struct Parts {
        QString lead;
        QString tail;
        int width = 0; // 1..18, so every sequence and its successor fit in 64 bits

        // Absent when the pattern cannot be parsed.
        static std::optional<Parts> parse(QStringView pattern, Instant now,
                                          const Calendar& calendar);
        // The sequence of a number (trimmed first) that fits exactly, else absent.
        std::optional<qint64> sequence(QStringView number) const;
        // lead + sequence zero-padded to at least width digits + tail.
        QString number(qint64 sequence) const;
    };

    // The widest sequence field handled; wider ones cannot be parsed.
    static constexpr int maximumWidth = 18;

    // One more than the highest sequence in use this year (gaps are never filled); absent
    // when the pattern cannot be parsed or the sequence would overflow.
    static std::optional<QString> next(QStringView pattern, const QStringList& existing,
                                       Instant now, const Calendar& calendar);
    // Whether a number fits the pattern for the year of `now` in the current calendar.
    static bool matches(QStringView number, QStringView pattern, Instant now);
};

} // namespace vok

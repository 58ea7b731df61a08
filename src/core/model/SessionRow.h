#pragma once

#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>

#include <array>
#include <memory>
#include <optional>

namespace vok {

class ZoneOffsets;

// The one definition of a session as a row of 19 raw fields, "id" to "uploaded", neither
// guarded nor quoted: the CSV export and the timesheet files both write it. Days and times are
// local to one zone; open sessions count up to one moment.
class SessionRow {
public:
    static constexpr int columnCount = 19;
    using Fields = std::array<QStringView, columnCount>;

    // The column names in order.
    static const QStringList& columns();

    SessionRow(const QTimeZone& zone, Instant now);
    ~SessionRow();
    SessionRow(const SessionRow&) = delete;
    SessionRow& operator=(const SessionRow&) = delete;

    // The fields of one session; they look into the session, `who` and this object, and last
    // until the next call.
    const Fields& fields(const TimeEntry& entry, QStringView who);

    // The same fields as texts of their own.
    QStringList texts(const TimeEntry& entry, QStringView who);
    static QList<QStringList> texts(const QList<TimeEntry>& entries, QStringView who,
                                    const QTimeZone& zone, Instant now);

    // "YYYY-MM-DD" of a moment's local day; empty outside the years 1 to 9999.
    QString localDate(Instant t);

private:
    // Short ASCII texts (numbers) without a heap allocation.
    class SmallText {
    public:
        QStringView view() const { return QStringView(m_chars.data(), m_size); }
        void setWhole(long long value);
        void setTwoDecimals(double value);

    private:
        void set(const char* begin, const char* end);

        std::array<char16_t, 400> m_chars; // room for any finite double in fixed notation
        qsizetype m_size = 0;
    };

    // A local wall time: "YYYY-MM-DDTHH:MM:SSZ" (the "Z" means nothing here) and its weekday,
    // 0 for Sunday; false for a moment outside the years 1 to 9999.
    bool wall(Instant t, QString& text, int& weekday);

    std::shared_ptr<ZoneOffsets> m_offsets;
    Instant m_now;
    Fields m_fields;
    QString m_start, m_end;       // local wall texts
    QString m_startUtc, m_endUtc; // ISO-8601 UTC texts
    SmallText m_hours, m_duration, m_paused;
};

} // namespace vok

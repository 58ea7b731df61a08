#pragma once

#include <QByteArray>
#include <QTimeZone>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace vok {

// A time zone's offsets from UTC, remembered per stretch of time between two of its
// transitions. Asking QTimeZone costs microseconds, and exports and reports ask for every
// session, often out of time order; the last stretch used is tried first, so sessions in time
// order rarely search.
class ZoneOffsets {
public:
    explicit ZoneOffsets(QTimeZone zone);

    // The offset in seconds at a whole second since 1970 (0 for an invalid zone).
    int at(qint64 seconds);

    // This thread's offsets of the zone, shared with every other caller on the thread; a
    // few zones are kept, the oldest dropped first. Holding the pointer keeps it alive.
    static std::shared_ptr<ZoneOffsets> of(const QTimeZone& zone);
    // of(zone)->at(seconds) without taking a share.
    static int offsetAt(const QTimeZone& zone, qint64 seconds);

private:
    struct Span {
        qint64 from;  // first second with this offset
        qint64 until; // first second after it
        int offset;
    };

    int ask(qint64 seconds);

    QTimeZone m_zone;
    QByteArray m_id;
    bool m_hasTransitions;
    std::vector<Span> m_spans; // sorted by `from`, not overlapping
    size_t m_last = 0;         // index of the span used last, when m_spans is not empty
};

} // namespace vok

#include "support/ZoneOffsets.h"

#include <QDateTime>

#include <algorithm>
#include <limits>

namespace vok {

namespace {

constexpr size_t kMostZones = 8;
constexpr size_t kMostSpans = 4096;
constexpr qint64 kFirst = std::numeric_limits<qint64>::min();
constexpr qint64 kLast = std::numeric_limits<qint64>::max();

} // namespace

ZoneOffsets::ZoneOffsets(QTimeZone zone)
    : m_zone(std::move(zone))
    , m_id(m_zone.id())
    , m_hasTransitions(m_zone.isValid() && m_zone.hasTransitions()) {}

int ZoneOffsets::at(qint64 seconds) {
    if (!m_spans.empty()) {
        const Span& last = m_spans[m_last];
        if (seconds >= last.from && seconds < last.until)
            return last.offset;
        // The first span starting after `seconds`; the one before it may hold it.
        const auto after =
            std::upper_bound(m_spans.begin(), m_spans.end(), seconds,
                             [](qint64 s, const Span& span) { return s < span.from; });
        if (after != m_spans.begin() && seconds < std::prev(after)->until) {
            m_last = size_t(std::prev(after) - m_spans.begin());
            return std::prev(after)->offset;
        }
    }
    return ask(seconds);
}

int ZoneOffsets::ask(qint64 seconds) {
    const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    const int offset = m_zone.isValid() ? m_zone.offsetFromUtc(at) : 0;
    Span span{seconds, seconds + 1, offset};
    if (!m_hasTransitions) {
        span.from = kFirst;
        span.until = kLast;
    } else {
        // No transition before (or after) means the offset holds from (or to) the end of time.
        const auto previous = m_zone.previousTransition(at.addSecs(1));
        const auto next = m_zone.nextTransition(at);
        const qint64 from = previous.atUtc.isValid() ? previous.atUtc.toSecsSinceEpoch() : kFirst;
        const qint64 until = next.atUtc.isValid() ? next.atUtc.toSecsSinceEpoch() : kLast;
        // Trust the stretch only when it holds the moment and agrees with the offset found.
        if (from <= seconds && seconds < until &&
            (!previous.atUtc.isValid() || previous.offsetFromUtc == offset)) {
            span.from = from;
            span.until = until;
        }
    }
    // Keep the list ordered and free of overlaps (an untrusted one-second span may sit inside
    // a later trusted one: drop what the new span covers).
    if (m_spans.size() >= kMostSpans)
        m_spans.clear();
    auto first = std::lower_bound(m_spans.begin(), m_spans.end(), span.from,
                                  [](const Span& s, qint64 from) { return s.until <= from; });
    auto last = first;
    while (last != m_spans.end() && last->from < span.until)
        ++last;
    first = m_spans.erase(first, last);
    const auto inserted = m_spans.insert(first, span);
    m_last = size_t(inserted - m_spans.begin());
    return offset;
}

namespace {

std::vector<std::shared_ptr<ZoneOffsets>>& zones() {
    thread_local std::vector<std::shared_ptr<ZoneOffsets>> list;
    return list;
}

} // namespace

std::shared_ptr<ZoneOffsets> ZoneOffsets::of(const QTimeZone& zone) {
    auto& list = zones();
    const QByteArray id = zone.id();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& offsets) { return offsets->m_id == id; });
    if (found != list.end())
        return *found;
    if (list.size() >= kMostZones)
        list.erase(list.begin());
    list.push_back(std::make_shared<ZoneOffsets>(zone));
    return list.back();
}

int ZoneOffsets::offsetAt(const QTimeZone& zone, qint64 seconds) {
    auto& list = zones();
    const QByteArray id = zone.id();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const auto& offsets) { return offsets->m_id == id; });
    if (found != list.end())
        return (*found)->at(seconds);
    return of(zone)->at(seconds);
}

} // namespace vok

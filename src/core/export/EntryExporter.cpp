#include "export/EntryExporter.h"

#include "export/OutputBuffer.h"
#include "export/PrettyJsonList.h"
#include "model/DurationText.h"
#include "model/Project.h"
#include "support/Calendar.h"
#include "support/CsvText.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/TextFolding.h"
#include "sync/Timesheet.h"

#include <QDateTime>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <vector>

namespace vok {

namespace {

constexpr std::array<QStringView, 7> kWeekdays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                  u"Thursday", u"Friday", u"Saturday"};

// Local wall times in one zone. The zone's offset is kept for the stretch between two of its
// transitions, so sessions in start order rarely ask the zone again.
class LocalTimes {
public:
    explicit LocalTimes(const QTimeZone& zone)
        : m_zone(zone)
        , m_hasTransitions(zone.isValid() && zone.hasTransitions()) {}

    struct Wall {
        QString text; // "YYYY-MM-DDTHH:MM:SSZ" of the wall time (the "Z" means nothing here)
        int weekday;  // 0 is Sunday

        QStringView date() const { return QStringView(text).left(10); }
        QStringView hoursAndMinutes() const { return QStringView(text).mid(11, 5); }
    };

    // Absent for a moment outside the years 1 to 9999.
    std::optional<Wall> wall(Instant t) {
        if (!std::isfinite(t) || std::abs(t) > 1e12)
            return std::nullopt;
        const auto seconds = static_cast<long long>(std::floor(t));
        const long long local = seconds + offsetAt(seconds);
        auto text = tryIso8601String(static_cast<Instant>(local));
        if (!text)
            return std::nullopt;
        const int weekday = static_cast<int>(((floorDiv(local, 86400) + 4) % 7 + 7) % 7);
        return Wall{std::move(*text), weekday};
    }

private:
    int offsetAt(long long seconds) {
        if (seconds >= m_from && seconds < m_to)
            return m_offset;
        const QDateTime at = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        m_offset = m_zone.isValid() ? m_zone.offsetFromUtc(at) : 0;
        m_from = LLONG_MIN;
        m_to = LLONG_MAX;
        if (m_hasTransitions) {
            const auto previous = m_zone.previousTransition(at.addSecs(1));
            if (previous.atUtc.isValid())
                m_from = previous.atUtc.toSecsSinceEpoch();
            const auto next = m_zone.nextTransition(at);
            if (next.atUtc.isValid())
                m_to = next.atUtc.toSecsSinceEpoch();
            if (seconds < m_from || seconds >= m_to) { // never trust a stretch that misses
                m_from = seconds;
                m_to = seconds + 1;
            }
        }
        return m_offset;
    }

    QTimeZone m_zone;
    bool m_hasTransitions;
    long long m_from = 0;
    long long m_to = 0; // empty stretch: the first call asks the zone
    int m_offset = 0;
};

// Short ASCII texts (numbers) without a heap allocation.
class SmallText {
public:
    QStringView view() const { return QStringView(m_chars.data(), m_size); }

    static SmallText whole(long long value) {
        std::array<char, 32> ascii;
        const auto end = std::to_chars(ascii.data(), ascii.data() + ascii.size(), value).ptr;
        return SmallText(ascii.data(), end);
    }
    static SmallText twoDecimals(double value) {
        std::array<char, 400> ascii; // room for any finite double in fixed notation
        const auto result = std::to_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                          std::chars_format::fixed, 2);
        if (result.ec != std::errc())
            return SmallText(ascii.data(), ascii.data());
        return SmallText(ascii.data(), result.ptr);
    }

private:
    SmallText(const char* begin, const char* end)
        : m_size(std::min<qsizetype>(end - begin, qsizetype(m_chars.size()))) {
        for (qsizetype i = 0; i < m_size; ++i)
            m_chars[i] = static_cast<char16_t>(begin[i]);
    }

    std::array<char16_t, 400> m_chars;
    qsizetype m_size;
};

long long wholeSeconds(double seconds) {
    return roundedToInt64(seconds).value_or(0);
}

// The one definition of the session row: hands the 19 raw fields to `sink` in column order.
template <typename Sink>
void forEachField(const TimeEntry& entry, QStringView who, LocalTimes& times, Instant now,
                  Sink&& sink) {
    static constexpr QStringView yes = u"yes";
    static constexpr QStringView no = u"no";

    const auto start = times.wall(entry.startedAt);
    const auto end = entry.endedAt ? times.wall(*entry.endedAt) : std::nullopt;
    const double duration = entry.duration(now);
    const double paused = entry.pausedTime(entry.endedAt.value_or(now));
    const auto startUtc = tryIso8601String(entry.startedAt);
    const auto endUtc = entry.endedAt ? tryIso8601String(*entry.endedAt) : std::nullopt;

    sink(QStringView(entry.id));
    sink(start ? start->date() : QStringView());
    sink(start ? kWeekdays[start->weekday] : QStringView());
    sink(start ? start->hoursAndMinutes() : QStringView());
    sink(end ? end->hoursAndMinutes() : QStringView());
    sink(SmallText::twoDecimals(decimalHours(duration)).view());
    sink(SmallText::whole(wholeSeconds(duration)).view());
    sink(SmallText::whole(wholeSeconds(paused)).view());
    sink(Project::serialNeedsNumber(entry.projectSerial) ? QStringView()
                                                         : QStringView(entry.projectSerial));
    sink(QStringView(entry.clientName));
    sink(QStringView(entry.projectName));
    sink(entry.isInternal ? yes : no);
    sink(QStringView(entry.task));
    sink(QStringView(entry.note));
    sink(who);
    sink(QStringView(entry.machineName));
    sink(startUtc ? QStringView(*startUtc) : QStringView());
    sink(endUtc ? QStringView(*endUtc) : QStringView());
    sink(entry.isUploaded() ? yes : no);
}

bool startsFormula(QStringView field) {
    if (field.isEmpty())
        return false;
    switch (field.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
        return true;
    default:
        return false;
    }
}

// Appends the field to `out` (anything with put(char16_t) and put(QStringView)), guarded when
// asked, then quoted when it needs to be.
template <typename Out>
void appendField(Out& out, QStringView field, bool guard) {
    const bool apostrophe = guard && startsFormula(field);
    if (!CsvText::needsQuotes(field)) {
        if (apostrophe)
            out.put(u'\'');
        out.put(field);
        return;
    }
    out.put(u'"');
    if (apostrophe)
        out.put(u'\'');
    qsizetype from = 0;
    for (qsizetype quote = field.indexOf(u'"'); quote >= 0;
         quote = field.indexOf(u'"', quote + 1)) {
        out.put(field.mid(from, quote + 1 - from));
        out.put(u'"');
        from = quote + 1;
    }
    out.put(field.mid(from));
    out.put(u'"');
}

// UTF-8 straight into one growing buffer, without a UTF-16 copy of the whole file first.
class Utf8Out {
public:
    explicit Utf8Out(qsizetype capacity) { growOutputBuffer(m_bytes, capacity); }

    void put(char16_t c) {
        if (c < 0x80) {
            reserve(1);
            m_bytes.data()[m_size++] = char(c);
        } else {
            put(QStringView(&c, 1));
        }
    }
    void put(QStringView part) {
        reserve(3 * part.size());
        char* const begin = m_bytes.data();
        char* out = begin + m_size;
        const char16_t* units = part.utf16();
        qsizetype i = 0;
        for (; i < part.size() && units[i] < 0x80; ++i)
            *out++ = char(units[i]);
        if (i < part.size())
            out = m_encoder.appendToBuffer(out, part.sliced(i));
        m_size = out - begin;
    }
    QByteArray take() {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    void reserve(qsizetype more) {
        if (m_size + more > m_bytes.size())
            growOutputBuffer(m_bytes, std::max(2 * m_bytes.size(), m_size + more));
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Export order: earliest start first, equal starts in the given order.
std::vector<const TimeEntry*> exportOrder(const QList<TimeEntry>& entries) {
    std::vector<const TimeEntry*> order;
    order.reserve(entries.size());
    for (const TimeEntry& entry : entries)
        order.push_back(&entry);
    const auto earlier = [](const TimeEntry* a, const TimeEntry* b) {
        return a->startedAt < b->startedAt;
    };
    if (std::is_sorted(order.begin(), order.end(), earlier))
        return order;
    // The store lists newest first; with no equal starts, reversing keeps the order asked for.
    const auto notLater = [](const TimeEntry* a, const TimeEntry* b) {
        return a->startedAt <= b->startedAt;
    };
    if (std::adjacent_find(order.begin(), order.end(), notLater) == order.end()) {
        std::reverse(order.begin(), order.end());
        return order;
    }
    std::stable_sort(order.begin(), order.end(), earlier);
    return order;
}

} // namespace

QString EntryExporter::rawValue(Format format) {
    return format == Format::csv ? QStringLiteral("csv") : QStringLiteral("json");
}

std::optional<EntryExporter::Format> EntryExporter::format(const QString& rawValue) {
    if (rawValue == u"csv")
        return Format::csv;
    if (rawValue == u"json")
        return Format::json;
    return std::nullopt;
}

QString EntryExporter::fileExtension(Format format) {
    return rawValue(format);
}

QString EntryExporter::displayName(Format format) {
    return format == Format::csv ? QStringLiteral("CSV (spreadsheet)") : QStringLiteral("JSON");
}

const QStringList& EntryExporter::columns() {
    static const QStringList names = {
        QStringLiteral("id"),
        QStringLiteral("date"),
        QStringLiteral("day"),
        QStringLiteral("start"),
        QStringLiteral("end"),
        QStringLiteral("hours"),
        QStringLiteral("duration_seconds"),
        QStringLiteral("paused_seconds"),
        QStringLiteral("project_number"),
        QStringLiteral("client"),
        QStringLiteral("project_name"),
        QStringLiteral("internal"),
        QStringLiteral("task"),
        QStringLiteral("note"),
        QStringLiteral("who"),
        QStringLiteral("computer"),
        QStringLiteral("started_at_utc"),
        QStringLiteral("ended_at_utc"),
        QStringLiteral("uploaded"),
    };
    return names;
}

EntryExporter::ExportedEntry EntryExporter::ExportedEntry::from(const TimeEntry& entry,
                                                                Instant now) {
    ExportedEntry exported;
    exported.id = entry.id;
    if (!Project::serialNeedsNumber(entry.projectSerial))
        exported.projectNumber = entry.projectSerial;
    exported.client = entry.clientName;
    exported.projectName = entry.projectName;
    exported.task = entry.task;
    exported.startedAt = entry.startedAt;
    exported.endedAt = entry.endedAt;
    const double duration = entry.duration(now);
    exported.durationSeconds = wholeSeconds(duration);
    exported.durationHours = decimalHours(duration);
    exported.pausedSeconds = wholeSeconds(entry.pausedTime(entry.endedAt.value_or(now)));
    exported.note = entry.note;
    exported.computer = entry.machineName;
    exported.uploaded = entry.isUploaded();
    return exported;
}

JsonValue EntryExporter::ExportedEntry::toJson() const {
    JsonValue object = JsonValue::object();
    object.toObject().reserve(13);
    object.insert(QStringLiteral("id"), id);
    object.insertIfPresent(QStringLiteral("projectNumber"), projectNumber);
    object.insert(QStringLiteral("client"), client);
    object.insert(QStringLiteral("projectName"), projectName);
    object.insert(QStringLiteral("task"), task);
    object.insertDate(QStringLiteral("startedAt"), startedAt);
    object.insertDateIfPresent(QStringLiteral("endedAt"), endedAt);
    object.insert(QStringLiteral("durationSeconds"), durationSeconds);
    object.insert(QStringLiteral("durationHours"), durationHours);
    object.insert(QStringLiteral("pausedSeconds"), pausedSeconds);
    object.insert(QStringLiteral("note"), note);
    object.insert(QStringLiteral("computer"), computer);
    object.insert(QStringLiteral("uploaded"), uploaded);
    return object;
}

JsonValue EntryExporter::ExportFile::toJson() const {
    JsonValue list = JsonValue::array();
    list.toArray().reserve(entries.size());
    for (const ExportedEntry& entry : entries)
        list.append(entry.toJson());
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("version"), version);
    object.insertDate(QStringLiteral("exportedAt"), exportedAt);
    object.insert(QStringLiteral("entryCount"), entryCount);
    object.insert(QStringLiteral("entries"), std::move(list));
    return object;
}

QByteArray EntryExporter::data(const QList<TimeEntry>& entries, Format format, const QString& who) {
    if (format == Format::json)
        return json(entries);
    return csvBytes(entries, who, QTimeZone::systemTimeZone());
}

QString EntryExporter::csv(const QList<TimeEntry>& entries, const QString& who) {
    return csv(entries, who, QTimeZone::systemTimeZone());
}

QString EntryExporter::csv(const QList<TimeEntry>& entries, const QString& who,
                           const QTimeZone& zone) {
    return QString::fromUtf8(csvBytes(entries, who, zone));
}

QByteArray EntryExporter::csvBytes(const QList<TimeEntry>& entries, const QString& who,
                                   const QTimeZone& zone) {
    const Instant now = Clock::now();
    LocalTimes times(zone);
    const auto order = exportOrder(entries);

    // Fixed fields take under 160 bytes; quoting, guards and long characters may add more.
    qsizetype size = 256;
    for (const TimeEntry* entry : order)
        size += 192 + entry->id.size() + entry->clientName.size() + entry->projectName.size() +
                entry->task.size() + entry->note.size() + who.size() + entry->machineName.size() +
                entry->projectSerial.size();
    Utf8Out out(size);

    out.put(columns().join(u','));
    out.put(u'\n');
    for (const TimeEntry* entry : order) {
        bool first = true;
        forEachField(*entry, who, times, now, [&](QStringView field) {
            if (!first)
                out.put(u',');
            first = false;
            appendField(out, field, true);
        });
        out.put(u'\n');
    }
    return out.take();
}

QByteArray EntryExporter::json(const QList<TimeEntry>& entries) {
    const Instant now = Clock::now();
    ExportFile file;
    file.exportedAt = now;
    file.entryCount = entries.size();
    const auto order = exportOrder(entries);
    qsizetype sizeHint = 0;
    for (const TimeEntry* entry : order)
        sizeHint += 480 + entry->clientName.size() + entry->projectName.size() +
                    entry->task.size() + entry->note.size() + entry->machineName.size();
    return prettyJsonWithList(
        file.toJson(), "entries", qsizetype(order.size()), sizeHint,
        [&](qsizetype i) { return ExportedEntry::from(*order[size_t(i)], now).toJson(); });
}

QStringList EntryExporter::row(const TimeEntry& entry, const QString& who) {
    return row(entry, who, QTimeZone::systemTimeZone());
}

QStringList EntryExporter::row(const TimeEntry& entry, const QString& who, const QTimeZone& zone) {
    LocalTimes times(zone);
    QStringList fields;
    fields.reserve(19);
    forEachField(entry, who, times, Clock::now(),
                 [&](QStringView field) { fields.append(field.toString()); });
    return fields;
}

QList<QStringList> EntryExporter::rows(const QList<TimeEntry>& entries, const QString& who,
                                       const QTimeZone& zone) {
    LocalTimes times(zone);
    const Instant now = Clock::now();
    QList<QStringList> result;
    result.reserve(entries.size());
    for (const TimeEntry& entry : entries) {
        QStringList fields;
        fields.reserve(19);
        forEachField(entry, who, times, now,
                     [&](QStringView field) { fields.append(field.toString()); });
        result.append(std::move(fields));
    }
    return result;
}

QString EntryExporter::spreadsheetSafe(const QString& field) {
    return startsFormula(field) ? u'\'' + field : field;
}

QString EntryExporter::escape(const QString& field) {
    return CsvText::quoted(field);
}

QString EntryExporter::suggestedFilename(const QList<TimeEntry>& entries, Format format,
                                         const QString& who, const Calendar& calendar) {
    LocalTimes times(calendar.timeZone);
    const auto dayText = [&](Instant day) {
        const auto wall = times.wall(day);
        return wall ? wall->date().toString() : QString();
    };

    QString days;
    if (entries.isEmpty()) {
        days = dayText(Clock::now());
    } else {
        // Only the start counts: a session past midnight belongs to the day it started.
        Instant first = calendar.startOfDay(entries.front().startedAt);
        Instant last = first;
        for (const TimeEntry& entry : entries) {
            const Instant day = calendar.startOfDay(entry.startedAt);
            first = std::min(first, day);
            last = std::max(last, day);
        }
        days = dayText(first);
        if (last != first)
            days += u'_' + dayText(last);
    }

    const QString name = trimmed(who);
    QString result = QStringLiteral("vok-");
    if (!name.isEmpty())
        result += Timesheet::safeName(name) + u'-';
    return result + days + u'.' + fileExtension(format);
}

} // namespace vok

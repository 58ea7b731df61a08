/*
 * Turns a list of sessions into CSV or JSON bytes, in one buffer or as pieces built on several
 * threads. The byte writers first sort pointers to the sessions with exportOrder(), then
 * csvLines() or appendElements() writes a range of them. Joined in list order, the pieces make one
 * document: the first CSV piece alone has the header, and JSON pieces lie between a head and a
 * tail cut from an ExportFile without sessions. Each document uses one reading of the clock, so
 * that running sessions in different pieces are measured at the same moment.
 */
#include "export/EntryExporter.h"

#include "export/OutputBuffer.h"
#include "export/PrettyJsonList.h"
#include "model/DurationText.h"
#include "model/Project.h"
#include "model/SessionRow.h"
#include "support/Calendar.h"
#include "support/CsvText.h"
#include "support/Iso8601.h"
#include "support/NumberText.h"
#include "support/Parallel.h"
#include "support/TextFolding.h"
#include "sync/Timesheet.h"

#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace vok {

namespace {

// A duration that roundedToInt64() has no value for is exported as 0, so the field still holds a
// whole number.
long long secondsOrZero(double seconds) {
    return roundedToInt64(seconds).value_or(0);
}

// Spreadsheet programs may run a cell as a formula when it begins with one of these characters.
// Only the first one counts: "-5" matches, "5-3" does not.
bool startsFormula(QStringView field) {
    // front() must not be called on an empty view.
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
    // Tested on the bare field, before any quoting. The apostrophe goes inside the quotes, because
    // a CSV reader strips those and the cell would begin with the formula character again: =A"B
    // becomes "'=A""B".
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
    // Doubles each inner quote by copying up to and including it, then adding another. For a"b the
    // quote is at 1, so a" and " go out, from becomes 2, and b follows after the loop: a""b.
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
        // ASCII is a single byte in UTF-8 and skips the encoder; any other unit goes through the
        // overload below.
        if (c < 0x80) {
            reserve(1);
            m_bytes.data()[m_size++] = char(c);
        } else {
            put(QStringView(&c, 1));
        }
    }
    void put(QStringView part) {
        // Three bytes per UTF-16 unit is the most UTF-8 needs, since a surrogate pair takes four
        // for its two units. This has to come before data() is read, because growing may move the
        // buffer.
        reserve(3 * part.size());
        char* const begin = m_bytes.data();
        char* out = begin + m_size;
        const char16_t* units = part.utf16();
        // Copies the leading ASCII units directly and leaves the rest to the encoder from the
        // first other unit on. For "Zoë" two bytes are copied and the encoder adds two for the
        // last letter.
        qsizetype i = 0;
        for (; i < part.size() && units[i] < 0x80; ++i)
            *out++ = char(units[i]);
        if (i < part.size())
            out = m_encoder.appendToBuffer(out, part.sliced(i));
        m_size = out - begin;
    }
    // Cuts off the unused room and gives the buffer away. m_size is not reset, so nothing may be
    // put afterwards.
    QByteArray take() {
        m_bytes.truncate(m_size);
        return std::move(m_bytes);
    }

private:
    // Asks for at least double the room, so that many small puts do not each reallocate. With 250
    // of 256 bytes used and 30 more wanted, it asks for 512; a part larger than that gets the size
    // it needs.
    void reserve(qsizetype more) {
        if (m_size + more > m_bytes.size())
            growOutputBuffer(m_bytes, std::max(2 * m_bytes.size(), m_size + more));
    }

    QByteArray m_bytes;
    // Bytes written so far. m_bytes.size() is the room, so what lies beyond m_size is not output.
    qsizetype m_size = 0;
    // Stateless means nothing carries over between calls, so both halves of a surrogate pair have
    // to come in the same put().
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringEncoder::Flag::Stateless};
};

// Export order: earliest start first, equal starts in the given order.
std::vector<const TimeEntry*> exportOrder(const QList<TimeEntry>& entries) {
    // Holds pointers into the caller's list, which must stay alive and unchanged while the order
    // is in use.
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
    // Finding no such pair means the starts strictly fall. Equal starts must count as a pair,
    // because reversing would swap them: 9, 8, 8 goes on to the stable sort, which keeps the two
    // 8s in their given order.
    if (std::adjacent_find(order.begin(), order.end(), notLater) == order.end()) {
        std::reverse(order.begin(), order.end());
        return order;
    }
    std::stable_sort(order.begin(), order.end(), earlier);
    return order;
}

// The member's key as the pretty writer puts it, at the depth of a session in the list.
template <qsizetype N>
void key(JsonText& out, const char (&name)[N]) {
    // The 9 here and the 4 below are the byte lengths of the literals and must change with them.
    // The leading comma is why the first member, "client", is written by appendListed() itself.
    out.put(",\n      \"", 9);
    out.put(name);
    out.put("\" : ", 4);
}

// A session as an element of the list of sessions: the bytes of ExportedEntry::toJson()
// written by the shared writer and placed in the list, keys in the order of their UTF-8 bytes.
void appendListed(JsonText& out, const EntryExporter::ExportedEntry& e, bool first) {
    // The separating comma goes before an element, so no element needs to know whether another
    // follows, even when that one is in the next piece.
    if (first)
        out.put("\n    {\n      \"client\" : ");
    else
        out.put(",\n    {\n      \"client\" : ");
    out.string(e.client);
    // A member added here also has to go into ExportedEntry::toJson(), which json() uses when the
    // frame has no place for the list.
    key(out, "computer");
    out.string(e.computer);
    key(out, "durationHours");
    out.number(e.durationHours);
    key(out, "durationSeconds");
    out.number(std::int64_t(e.durationSeconds));
    // A session still open gets no "endedAt" key at all, not a null.
    if (e.endedAt) {
        key(out, "endedAt");
        out.string(iso8601String(*e.endedAt));
    }
    key(out, "id");
    out.string(e.id);
    key(out, "note");
    out.string(e.note);
    key(out, "pausedSeconds");
    out.number(std::int64_t(e.pausedSeconds));
    key(out, "projectName");
    out.string(e.projectName);
    if (e.projectNumber) {
        key(out, "projectNumber");
        out.string(*e.projectNumber);
    }
    key(out, "startedAt");
    out.string(iso8601String(e.startedAt));
    key(out, "task");
    out.string(e.task);
    key(out, "uploaded");
    if (e.uploaded)
        out.put("true");
    else
        out.put("false");
    out.put("\n    }");
}

// The lines of the sessions from `begin` to `end`, after the header when asked.
QByteArray csvLines(SessionRow& row, const TimeEntry* const* begin, const TimeEntry* const* end,
                    const QString& who, bool header) {
    // Fixed fields take under 160 bytes; quoting, guards and long characters may add more.
    qsizetype size = 256;
    for (auto at = begin; at != end; ++at) {
        const TimeEntry* entry = *at;
        // Lengths are in UTF-16 units, so this is only a starting capacity; Utf8Out grows when it
        // falls short.
        size += 192 + entry->id.size() + entry->clientName.size() + entry->projectName.size() +
                entry->task.size() + entry->note.size() + who.size() + entry->machineName.size() +
                entry->projectSerial.size();
    }
    Utf8Out out(size);
    if (header) {
        // The column names go out without quoting, so they must not contain a comma, a quote or a
        // line break.
        out.put(SessionRow::columns().join(u','));
        out.put(u'\n');
    }
    for (auto at = begin; at != end; ++at) {
        bool first = true;
        for (const QStringView field : row.fields(**at, who)) {
            if (!first)
                out.put(u',');
            first = false;
            // The guard is on for every field, numbers included, so a value starting with a minus
            // gets an apostrophe too.
            appendField(out, field, true);
        }
        // The last line ends with a line feed as well, which lets the pieces be joined with
        // nothing between them.
        out.put(u'\n');
    }
    return out.take();
}

// The sizes of the sessions' list elements, give or take.
qsizetype jsonSizeHint(const TimeEntry* const* begin, const TimeEntry* const* end) {
    qsizetype size = 0;
    for (auto at = begin; at != end; ++at) {
        const TimeEntry* entry = *at;
        // Counts UTF-16 units before escaping, so the real size can be higher.
        size += 480 + entry->clientName.size() + entry->projectName.size() + entry->task.size() +
                entry->note.size() + entry->machineName.size();
    }
    return size;
}

// Appends the list elements of the sessions from `begin` to `end`; `first` is the list's
// first. Each is written straight as the shared writer lays out its object in the list,
// without making the object first.
void appendElements(ByteSink& out, const TimeEntry* const* begin, const TimeEntry* const* end,
                    Instant now, bool first) {
    JsonText element(1024);
    for (auto at = begin; at != end; ++at) {
        // One text is reused for all elements; without clearing it, each append would repeat the
        // sessions before.
        element.clear();
        // Only the first session of the first range goes without a comma; later ranges open with
        // one.
        appendListed(element, EntryExporter::ExportedEntry::from(**at, now), first && at == begin);
        out.append(element.view().data(), element.view().size());
    }
}

// Splits [0, count) into up to `pieces` ranges of nearly equal size, none empty.
std::vector<std::pair<qsizetype, qsizetype>> ranges(qsizetype count, qsizetype pieces) {
    std::vector<std::pair<qsizetype, qsizetype>> result;
    // A count of 0 still gives the single range [0, 0), from which an empty CSV export gets its
    // header.
    pieces = std::clamp<qsizetype>(pieces, 1, std::max<qsizetype>(count, 1));
    // Each range ends where the next begins, as both use the same formula: 10 in 3 pieces gives 0
    // to 3, 3 to 6 and 6 to 10.
    for (qsizetype k = 0; k < pieces; ++k)
        result.emplace_back(count * k / pieces, count * (k + 1) / pieces);
    return result;
}

} // namespace

// The pieces in order make up the bytes data() gives, apart from the moment read from the clock.
QList<QByteArray> EntryExporter::dataInPieces(const QList<TimeEntry>& entries, Format format,
                                              const QString& who, std::size_t threads) {
    // Below this many sessions a piece is not worth a thread.
    constexpr qsizetype kPerPiece = 4096;
    const auto order = exportOrder(entries);
    const qsizetype count = qsizetype(order.size());
    // Zero threads count as one. With 10000 sessions and 4 threads, the limit is the smaller of 16
    // and 3, so there are 3 pieces of 3333, 3333 and 3334 sessions.
    threads = std::max<std::size_t>(threads, 1);
    // A few pieces per thread even out threads that run slower than others.
    const auto parts = ranges(
        count, std::min<qsizetype>(qsizetype(threads) * 4, (count + kPerPiece - 1) / kPerPiece));
    // The workers read through this pointer, so order must not change until they are done.
    const TimeEntry* const* const sessions = order.data();
    const Instant now = Clock::now();

    if (format == Format::csv) {
        const QTimeZone zone = QTimeZone::systemTimeZone();
        // Sized before the work starts, because each worker assigns only its own slots without a
        // lock. The list must not be resized or copied meanwhile, or operator[] could reallocate
        // or detach it under the others.
        QList<QByteArray> pieces(qsizetype(parts.size()));
        Parallel::forEachPerThread(parts.size(), threads, [&] {
            // csvLines() takes its SessionRow as non-const, so each function made here has its
            // own. Copies of that function share the row through the pointer.
            return [&, row = std::make_shared<SessionRow>(zone, now)](std::size_t k) {
                pieces[qsizetype(k)] = csvLines(*row, sessions + parts[k].first,
                                                sessions + parts[k].second, who, k == 0);
            };
        });
        return pieces;
    }

    ExportFile file;
    file.exportedAt = now;
    // The count is set by hand while the list of entries stays empty, since the frame needs
    // everything but the sessions.
    file.entryCount = count;
    const PrettyJsonFrame frame(file.toJson(), "entries");
    // The whole document then comes as one piece from json(), which reads the clock and sorts
    // again.
    if (count == 0 || !frame.found())
        return {json(entries)};
    // Two extra slots hold the head and the tail, so range k goes to slot k + 1: 3 ranges make 5
    // pieces.
    QList<QByteArray> pieces(qsizetype(parts.size()) + 2);
    pieces.front() = frame.head().toByteArray();
    Parallel::forEach(parts.size(), threads, [&](std::size_t k) {
        const TimeEntry* const* begin = sessions + parts[k].first;
        const TimeEntry* const* end = sessions + parts[k].second;
        ByteSink out(jsonSizeHint(begin, end));
        appendElements(out, begin, end, now, k == 0);
        pieces[qsizetype(k) + 1] = out.take();
    });
    // The tail comes without the list's closing bracket, so it is added here.
    pieces.back() = "\n  ]" + frame.tail().toByteArray();
    return pieces;
}

// Also serves as the file extension and is what format() reads back, so a change here affects
// both.
QString EntryExporter::rawValue(Format format) {
    return format == Format::csv ? QStringLiteral("csv") : QStringLiteral("json");
}

// The match is exact and case-sensitive: "CSV" gives no format.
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
    return SessionRow::columns();
}

EntryExporter::ExportedEntry EntryExporter::ExportedEntry::from(const TimeEntry& entry,
                                                                Instant now) {
    ExportedEntry exported;
    exported.id = entry.id;
    // Without a usable number projectNumber stays unset, and its key is left out of the JSON.
    if (!Project::serialNeedsNumber(entry.projectSerial))
        exported.projectNumber = entry.projectSerial;
    exported.client = entry.clientName;
    exported.projectName = entry.projectName;
    exported.task = entry.task;
    exported.startedAt = entry.startedAt;
    exported.endedAt = entry.endedAt;
    const double duration = entry.duration(now);
    exported.durationSeconds = secondsOrZero(duration);
    // Taken from the unrounded duration, not from durationSeconds, so the two may differ slightly.
    exported.durationHours = decimalHours(duration);
    // Pauses are counted up to the end of a finished session, and up to now for an open one.
    exported.pausedSeconds = secondsOrZero(entry.pausedTime(entry.endedAt.value_or(now)));
    exported.note = entry.note;
    exported.computer = entry.machineName;
    exported.uploaded = entry.isUploaded();
    return exported;
}

JsonValue EntryExporter::ExportedEntry::toJson() const {
    JsonValue object = JsonValue::object();
    // Room for all 13 members, the two optional ones included.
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
    // A field of its own, not the length of entries, because json() and dataInPieces() build the
    // frame with an empty list.
    object.insert(QStringLiteral("entryCount"), entryCount);
    object.insert(QStringLiteral("entries"), std::move(list));
    return object;
}

// The name in who reaches only the CSV; the JSON has no place for it.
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
    // Decodes the finished UTF-8, so the text and the bytes come from the same writer.
    return QString::fromUtf8(csvBytes(entries, who, zone));
}

QByteArray EntryExporter::csvBytes(const QList<TimeEntry>& entries, const QString& who,
                                   const QTimeZone& zone) {
    SessionRow row(zone, Clock::now());
    const auto order = exportOrder(entries);
    return csvLines(row, order.data(), order.data() + order.size(), who, true);
}

QByteArray EntryExporter::json(const QList<TimeEntry>& entries) {
    const Instant now = Clock::now();
    ExportFile file;
    file.exportedAt = now;
    file.entryCount = entries.size();
    const auto order = exportOrder(entries);
    const qsizetype sizeHint = jsonSizeHint(order.data(), order.data() + order.size());
    const PrettyJsonFrame frame(file.toJson(), "entries");
    if (order.empty() || !frame.found())
        return prettyJsonWithList(
            file.toJson(), "entries", qsizetype(order.size()), sizeHint,
            [&](qsizetype i) { return ExportedEntry::from(*order[size_t(i)], now).toJson(); });

    ByteSink out(frame.whole.size() + sizeHint);
    out.append(frame.head().data(), frame.head().size());
    appendElements(out, order.data(), order.data() + order.size(), now, true);
    // The 4 is the byte length of the literal.
    out.append("\n  ]", 4);
    out.append(frame.tail().data(), frame.tail().size());
    return out.take();
}

QStringList EntryExporter::row(const TimeEntry& entry, const QString& who) {
    return row(entry, who, QTimeZone::systemTimeZone());
}

QStringList EntryExporter::row(const TimeEntry& entry, const QString& who, const QTimeZone& zone) {
    return SessionRow(zone, Clock::now()).texts(entry, who);
}

// All rows share one clock reading, whereas separate calls of row() would measure open sessions at
// different moments.
QList<QStringList> EntryExporter::rows(const QList<TimeEntry>& entries, const QString& who,
                                       const QTimeZone& zone) {
    return SessionRow::texts(entries, who, zone, Clock::now());
}

// Adds the apostrophe but no quotes: "-5" becomes "'-5". The CSV writer does its own guarding in
// appendField().
QString EntryExporter::spreadsheetSafe(const QString& field) {
    return startsFormula(field) ? u'\'' + field : field;
}

QString EntryExporter::escape(const QString& field) {
    return CsvText::quoted(field);
}

QString EntryExporter::suggestedFilename(const QList<TimeEntry>& entries, Format format,
                                         const QString& who, const Calendar& calendar) {
    // Uses the calendar's time zone, not the system's, so that the dates written match the days
    // startOfDay() finds.
    SessionRow row(calendar.timeZone, Clock::now());
    const auto dayText = [&](Instant day) { return row.localDate(day); };

    QString days;
    if (entries.isEmpty()) {
        // With no sessions the name carries today's date.
        days = dayText(Clock::now());
    } else {
        // Only the start counts: a session past midnight belongs to the day it started. A
        // later start never lies on an earlier day, so the calendar is asked about two starts
        // rather than every one.
        Instant earliest = entries.front().startedAt;
        Instant latest = earliest;
        for (const TimeEntry& entry : entries) {
            earliest = std::min(earliest, entry.startedAt);
            latest = std::max(latest, entry.startedAt);
        }
        // Compares days rather than moments: starts at 9:00 and 17:00 on one day give a single
        // date, while starts on two days give both, joined by an underscore.
        const Instant first = calendar.startOfDay(earliest);
        const Instant last = calendar.startOfDay(latest);
        days = dayText(first);
        if (last != first)
            days += u'_' + dayText(last);
    }

    // A name of nothing but white space is left out together with its hyphen, so the date follows
    // "vok-" directly.
    const QString name = trimmed(who);
    QString result = QStringLiteral("vok-");
    if (!name.isEmpty())
        result += Timesheet::safeName(name) + u'-';
    return result + days + u'.' + fileExtension(format);
}

} // namespace vok

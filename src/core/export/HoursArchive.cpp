/*
 * Turns the hours of one administration into a pretty-printed JSON document and back without
 * needing the whole text in memory. Reading runs from readFile or read into decode, where a
 * JsonStream cuts out one value at a time: each session is decoded as it passes, while the other
 * members gather in one small object that is decoded at the end. Writing lays out an envelope with
 * an empty session list and slips the sessions into the gap, either in memory or through a
 * DeviceSink. Decoding trouble travels as DecodingError inside and becomes a ReadError at the
 * public edge. The size limit is tested on opening and again as bytes flow.
 */
#include "export/HoursArchive.h"

#include "export/PrettyJsonList.h"
#include "model/RecordText.h"
#include "support/Fd.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/Uuid.h"

#include <QBuffer>
#include <QFile>
#include <QLocale>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

// No length of time in a file can honestly exceed the span of representable dates.
constexpr double kLongestSpan = 253402300800.0 - kDistantPast;

// There is no default case, so a compiler can point out a reason added without a sentence.
// notAnArchive breaks out to the last return, which also gives the function a result for a value
// outside the enum.
QString messageFor(HoursArchive::ReadError::Reason reason) {
    switch (reason) {
    case HoursArchive::ReadError::Reason::notAnArchive:
        break;
    case HoursArchive::ReadError::Reason::newerFormat:
        return QStringLiteral("This file was written by a newer Vok. Update Vok, then open it "
                              "again.");
    case HoursArchive::ReadError::Reason::tooLarge:
        return QStringLiteral("This file is too large to open: Vok opens files of up to %1.")
            .arg(HoursArchive::sizeLimitText());
    case HoursArchive::ReadError::Reason::incomplete:
        return QStringLiteral("This Vok file is incomplete or damaged.");
    }
    return QStringLiteral("This is not a Vok file with hours in it.");
}

// Reads one JSON object from a device a chunk at a time, member by member, so neither the
// file nor a document of it is ever whole in memory: only the value at hand is.
class JsonStream {
public:
    // Keeps references to the device and the watch, so both must outlive the stream. A sequential
    // device cannot tell its size and gets -1, which fill() replaces with the bytes read so far.
    JsonStream(QIODevice& device, qint64 limit, const HoursArchive::ReadWatch& watch)
        : m_device(device)
        , m_limit(limit)
        , m_watch(watch)
        , m_size(device.isSequential() ? -1 : device.size()) {}

    // Takes the next character even when it is the wrong one, so the stream cannot be used further
    // after a failure. At the end of the bytes next() gives -1, which matches none of the
    // punctuation asked for.
    void expect(char c) {
        skipSpace();
        if (next() != c)
            fail();
    }
    // Skips blanks, then takes the character if it is `c`.
    bool take(char c) {
        skipSpace();
        if (peek() != c)
            return false;
        ++m_pos;
        return true;
    }
    void expectEnd() {
        skipSpace();
        if (peek() >= 0)
            fail();
    }
    // Every byte of the device has been taken.
    bool atEnd() const { return m_atEnd && m_pos >= m_buffer.size(); }
    QString key() {
        const QJsonValue value = scalar(rawValue());
        if (!value.isString())
            fail();
        return value.toString();
    }
    // The bytes of the next value, whole: a string, an object or array, or a bare word.
    QByteArray rawValue() {
        skipSpace();
        // The mark pins the start of the value: fill() discards everything before it, so a value
        // that crosses a chunk border stays whole.
        m_mark = m_pos;
        const int first = next();
        if (first == '"') {
            skipStringRest();
        } else if (first == '{' || first == '[') {
            // Both kinds of bracket share one counter: {"a":[1]} goes 1, 2, 1, 0. A mismatched
            // pair can get through here and is left for the parser to refuse. Strings are skipped
            // whole, so a brace inside a note does not count.
            int depth = 1;
            while (depth > 0) {
                const int c = next();
                if (c < 0)
                    fail();
                if (c == '"')
                    skipStringRest();
                else if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']')
                    --depth;
            }
        } else if (first < 0) {
            fail();
        } else {
            // Stops in front of the delimiter without taking it: of "true," the comma stays for
            // the caller's take(',').
            for (int c = peek(); c >= 0 && !isSpace(c) && c != ',' && c != ']' && c != '}';
                 c = peek())
                ++m_pos;
        }
        // The bytes are copied out before the mark is released, because the next fill() may drop
        // them from the buffer.
        QByteArray raw = m_buffer.sliced(m_mark, m_pos - m_mark);
        m_mark = -1;
        return raw;
    }
    // A bare 5 is parsed as [5] and taken out again, so strings, numbers and words go through the
    // same array parser as nested values.
    static QJsonValue scalar(const QByteArray& raw) {
        return parseJsonArray('[' + raw + ']').at(0);
    }

private:
    [[noreturn]] static void fail() { throw DecodingError(QStringLiteral("Not JSON.")); }
    static bool isSpace(int c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    void skipSpace() {
        while (isSpace(peek()))
            ++m_pos;
    }
    void skipStringRest() {
        for (;;) {
            const int c = next();
            if (c < 0)
                fail();
            if (c == '"')
                return;
            if (c == '\\' && next() < 0)
                fail();
        }
    }
    int next() {
        const int c = peek();
        if (c >= 0)
            ++m_pos;
        return c;
    }
    // The cast to unsigned keeps bytes from 0x80 up positive, so that -1 can only mean the end.
    int peek() {
        while (m_pos >= m_buffer.size())
            if (!fill())
                return -1;
        return static_cast<unsigned char>(m_buffer[m_pos]);
    }
    bool fill() {
        if (m_atEnd)
            return false;
        // Keep only the value being read.
        const qsizetype keep = m_mark >= 0 ? m_mark : m_pos;
        // Positions shift with the removed bytes: with the mark at 100 and the position at 1000,
        // 100 bytes go, the position becomes 900 and the mark 0.
        m_buffer.remove(0, keep);
        m_pos -= keep;
        if (m_mark >= 0)
            m_mark = 0;
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + kChunk);
        const qint64 n = m_device.read(m_buffer.data() + old, kChunk);
        if (n < 0)
            throw Error(
                QStringLiteral("The file could not be read: %1.").arg(m_device.errorString()));
        m_buffer.resize(old + n);
        m_read += n;
        // A file may grow while it is read: never past the limit.
        if (m_read > m_limit)
            throw HoursArchive::ReadError(HoursArchive::ReadError::Reason::tooLarge);
        // Runs after the last, empty read too. The total handed over is at least the bytes read,
        // so progress never passes 100% when a file grows or its size is unknown.
        if (m_watch && !m_watch(m_read, std::max(m_size, m_read)))
            throw HoursArchive::Stopped();
        // Only a read that brings nothing sets this, not the taking of the last buffered byte.
        // That is how atEnd() tells a file that ran out from one with a wrong final character.
        m_atEnd = n == 0;
        return n > 0;
    }

    // One MiB per read. The buffer grows past it only while a single value is longer than that.
    static constexpr qsizetype kChunk = 1 << 20;
    QIODevice& m_device;
    qint64 m_limit;
    const HoursArchive::ReadWatch& m_watch;
    qint64 m_size;
    qint64 m_read = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    // -1 while no value is being cut out; then fill() may drop everything before m_pos.
    qsizetype m_mark = -1;
    bool m_atEnd = false;
};

// Only an id that is text but no UUID is counted and skipped. Any other fault in a session throws
// and so refuses the whole file. The range test is written negated so that a NaN would fail it as
// well.
void takeEntry(HoursArchive& archive, const QByteArray& raw) {
    const QJsonObject fields = parseJsonObject(raw);
    // The store keeps a malformed id as its text, so an export can carry one: that session
    // alone is left out, not the whole file.
    if (const QJsonValue id = fields.value(u"id"); id.isString() && !isUuid(id.toString())) {
        ++archive.unreadableEntries;
        return;
    }
    TimeEntry entry = TimeEntry::fromJson(fields, DateCoding::iso8601);
    // Dates are text within the years 1 to 9999; the one plain number must be a length.
    if (!(entry.pausedSeconds >= 0 && entry.pausedSeconds <= kLongestSpan))
        throw DecodingError(QStringLiteral("pausedSeconds is out of range."));
    archive.entries.append(entry);
}

HoursArchive decode(QIODevice& device, qint64 limit, const HoursArchive::ReadWatch& watch) {
    JsonStream in(device, limit, watch);
    HoursArchive archive;
    QJsonObject object; // every member but the sessions
    bool sawEntries = false;
    bool opened = false;
    try {
        in.expect('{');
        // Set only after the brace, so an empty file or plain text is not reported as a file cut
        // short.
        opened = true;
        // The empty object needs its own way out, since each round of the loop starts by demanding
        // a key. The empty session list below is handled alike.
        if (!in.take('}')) {
            do {
                const QString key = in.key();
                in.expect(':');
                if (key != u"entries") {
                    // Unknown members are kept but not looked at. Of a repeated member the later
                    // value replaces the earlier; only entries may not repeat, as its sessions are
                    // already in the archive.
                    object.insert(key, JsonStream::scalar(in.rawValue()));
                    continue;
                }
                if (sawEntries)
                    throw DecodingError(QStringLiteral("entries appears twice."));
                sawEntries = true;
                in.expect('[');
                if (!in.take(']')) {
                    do
                        takeEntry(archive, in.rawValue());
                    while (in.take(','));
                    in.expect(']');
                }
            } while (in.take(','));
            in.expect('}');
        }
        // Blanks may follow the closing brace. Anything else throws while bytes are still at hand,
        // so it counts as a foreign file, not as an incomplete one.
        in.expectEnd();
    } catch (const DecodingError&) {
        // An object whose bytes ran out before it closed was cut short: a copy or a download
        // that did not finish, not some other kind of file.
        if (opened && in.atEnd())
            throw HoursArchive::ReadError(HoursArchive::ReadError::Reason::incomplete);
        throw;
    }
    // Tested outside the try block: by now the stream is at its end, and a complete object without
    // sessions would otherwise be reported as incomplete.
    if (!sawEntries)
        throw DecodingError(QStringLiteral("entries is missing."));

    archive.kind = requiredString(object, u"kind");
    archive.format = requiredInt(object, u"format");
    archive.administrationName = requiredString(object, u"administrationName");
    archive.machineName = requiredString(object, u"machineName");
    archive.createdAt = requiredDate(object, u"createdAt");

    const QJsonArray projects = requiredArray(object, u"projects");
    archive.projects.reserve(projects.size());
    for (const QJsonValue& value : projects)
        archive.projects.append(
            Project::fromJson(objectValue(value, u"projects[]"), DateCoding::iso8601));

    if (const auto tasks = optionalObject(object, u"tasks"))
        archive.tasks = TaskList::fromJson(*tasks, DateCoding::iso8601);
    return archive;
}

// Everything but the sessions, their list left empty.
JsonValue envelopeOf(const HoursArchive& archive) {
    JsonValue projectList = JsonValue::array();
    projectList.toArray().reserve(archive.projects.size());
    for (const Project& project : archive.projects)
        projectList.append(project.toJson(DateCoding::iso8601));

    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("kind"), archive.kind);
    object.insert(QStringLiteral("format"), archive.format);
    object.insert(QStringLiteral("administrationName"), archive.administrationName);
    object.insert(QStringLiteral("machineName"), archive.machineName);
    object.insertDate(QStringLiteral("createdAt"), archive.createdAt);
    object.insert(QStringLiteral("projects"), std::move(projectList));
    object.insert(QStringLiteral("entries"), JsonValue::array()); // written one by one below
    // Without a task list the key is left out altogether, which decode() reads back as no list.
    if (archive.tasks)
        object.insert(QStringLiteral("tasks"), archive.tasks->toJson(DateCoding::iso8601));
    return object;
}

// Bytes gather in a buffer that goes to the device whenever it holds a few hundred KiB.
class DeviceSink {
public:
    // Nothing is flushed on destruction: whoever fills the sink must call flush() at the end, or
    // the last bytes are lost.
    DeviceSink(QIODevice& device, qint64 limit)
        : m_device(device)
        , m_limit(limit) {
        m_bytes.reserve(kFlushAt + 4096);
    }
    void append(const char* data, qsizetype size) {
        m_bytes.append(data, size);
        if (m_bytes.size() >= kFlushAt)
            flush();
    }
    void flush() {
        // Counted before writing, so the buffer that crosses the limit never reaches the device,
        // though earlier ones have. With a limit of 300,000 and full buffers of 262,144 bytes, the
        // first is written and the second, making 524,288, is refused.
        m_written += m_bytes.size();
        if (m_written > m_limit)
            throw Error(QStringLiteral("These hours are too many for one file: Vok opens files "
                                       "of up to %1.")
                            .arg(HoursArchive::sizeLimitText()));
        // A short write counts as a failure; the remainder is not tried again.
        if (!m_bytes.isEmpty() && m_device.write(m_bytes) != m_bytes.size())
            throw Error(m_device.errorString());
        m_bytes.clear();
    }

private:
    static constexpr qsizetype kFlushAt = 256 * 1024;
    QIODevice& m_device;
    qint64 m_limit;
    qint64 m_written = 0;
    QByteArray m_bytes;
};

} // namespace

QString HoursArchive::sizeLimitText() {
    return QLocale::c().formattedDataSize(sizeLimit, 0, QLocale::DataSizeSIFormat);
}

HoursArchive::ReadError::ReadError(Reason reason)
    : Error(messageFor(reason))
    , m_reason(reason) {}

HoursArchive::HoursArchive(QString administrationName, QString machineName, QList<Project> projects,
                           const QList<TimeEntry>& entries, std::optional<TaskList> tasks,
                           Instant createdAt)
    : administrationName(std::move(administrationName))
    , machineName(std::move(machineName))
    , createdAt(createdAt)
    , projects(std::move(projects))
    , tasks(std::move(tasks)) {
    // The parameter hides the member of the same name here, hence this->entries. kind and format
    // keep their defaults from the declaration.
    for (const TimeEntry& entry : entries)
        if (entry.endedAt)
            this->entries.append(entry);
}

// The count of left-out sessions takes part, so an archive read with omissions differs from one
// that holds the same sessions without any.
bool HoursArchive::operator==(const HoursArchive& other) const {
    return sameText(kind, other.kind) && format == other.format &&
           sameText(administrationName, other.administrationName) &&
           sameText(machineName, other.machineName) && createdAt == other.createdAt &&
           projects == other.projects && entries == other.entries && tasks == other.tasks &&
           unreadableEntries == other.unreadableEntries;
}

QByteArray HoursArchive::encoded() const {
    qsizetype sizeHint = 0;
    // An estimate for reserving memory: 1,000 sessions with 40 characters of text each give
    // 600,000. It counts UTF-16 units and not bytes, so the result may be larger or smaller.
    for (const TimeEntry& entry : entries)
        sizeHint += 560 + entry.machineName.size() + entry.projectSerial.size() +
                    entry.projectName.size() + entry.clientName.size() + entry.note.size() +
                    entry.task.size();
    return prettyJsonWithList(envelopeOf(*this), "entries", entries.size(), sizeHint,
                              [&](qsizetype i) { return entries[i].toJson(DateCoding::iso8601); });
}

qsizetype HoursArchive::write(QIODevice& device, const SessionSource& source, qint64 limit) const {
    const PrettyJsonFrame frame(envelopeOf(*this), "entries");
    if (!frame.found())
        throw Error(QStringLiteral("The hours could not be written.")); // never: our own layout
    DeviceSink out(device, limit);
    out.append(frame.head().data(), frame.head().size());
    const JsonFormat format{true, true, false};
    qsizetype written = 0;
    // The source may call back many times. written runs across all its lists, so only the very
    // first session is laid out as the first element.
    source([&](const QList<TimeEntry>& sessions) {
        for (const TimeEntry& entry : sessions) {
            if (!entry.endedAt)
                continue;
            appendPrettyListElement(out, toJson(entry.toJson(DateCoding::iso8601), format),
                                    written == 0);
            ++written;
        }
    });
    // With no session the frame's own remainder is used, which already closes the empty list.
    // Otherwise the list is closed by hand, at the indentation of a top-level member, before the
    // tail.
    if (written == 0) {
        const QByteArrayView rest = QByteArrayView(frame.whole).sliced(frame.headSize);
        out.append(rest.data(), rest.size());
    } else {
        out.append("\n  ]", 4);
        out.append(frame.tail().data(), frame.tail().size());
    }
    // Sends what is still buffered and applies the limit to it. An error here, as in any flush
    // before, can leave a partial file on the device for the caller to deal with.
    out.flush();
    return written;
}

namespace {
// Declared early for readFile and defined further down; the unnamed namespaces of one source file
// are the same namespace.
int openForReading(const QString& path);
qint64 checkChosenFile(const Fd& fd, qint64 limit);
} // namespace

HoursArchive HoursArchive::read(const QByteArray& data) {
    if (data.size() > sizeLimit)
        throw ReadError(ReadError::Reason::tooLarge);
    // Bytes in memory take the same streaming path as a file, so both give the same archive and
    // the same errors.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, sizeLimit);
}

HoursArchive HoursArchive::read(QIODevice& device, qint64 limit, const ReadWatch& watch) {
    HoursArchive archive;
    try {
        archive = decode(device, limit, watch);
    } catch (const DecodingError&) {
        // Only decoding errors are translated. The stream's own ReadError, a device error and
        // Stopped pass through unchanged.
        throw ReadError(ReadError::Reason::notAnArchive);
    }
    // Kind comes before format: a file of another kind with a format of 2 is reported as no
    // archive, not as a newer one.
    if (archive.kind != hoursKind)
        throw ReadError(ReadError::Reason::notAnArchive);
    if (archive.format > 1)
        throw ReadError(ReadError::Reason::newerFormat);
    return archive;
}

HoursArchive HoursArchive::readFile(const QString& path, qint64 limit, const ReadWatch& watch) {
    const Fd fd(openForReading(path));
    // The returned size is not needed here, because the stream counts for itself and stops a file
    // that grows past the limit after this check.
    checkChosenFile(fd, limit);
    QFile file;
    // The descriptor stays owned by fd, declared first and so closed last; without DontCloseHandle
    // it would be closed twice.
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        throw Error(QStringLiteral("The file could not be read: %1.").arg(file.errorString()));
    return read(file, limit, watch);
}

// The whole text must parse as an object before its kind is looked at, so an hours file that was
// cut short comes out as unknown.
HoursArchive::FileKind HoursArchive::kindOf(const QByteArray& data) {
    QString kind;
    try {
        kind = requiredString(parseJsonObject(data), u"kind");
    } catch (const DecodingError&) {
        return FileKind::unknown;
    }
    if (kind == invitationKind)
        return FileKind::invitation;
    if (kind == hoursKind)
        return FileKind::hours;
    return FileKind::unknown;
}

namespace {

// Takes the error number as an argument, so errno is read before building the sentence can change
// it.
Error readFailure(int error) {
    return Error(QStringLiteral("The file could not be read: %1.").arg(systemMessage(error)));
}

// Non-blocking, so a named pipe cannot hang the open; the type test refuses it anyway.
int openForReading(const QString& path) {
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw readFailure(errno);
    return fd;
}

// Only a regular file within the limit is read, checked before reading. Returns its size.
qint64 checkChosenFile(const Fd& fd, qint64 limit) {
    struct stat status {};
    // Asks the open descriptor and not the path, so the file checked is the file read even if the
    // path is replaced in between.
    if (::fstat(fd.get(), &status) != 0)
        throw readFailure(errno);
    // A directory can be opened for reading as well, and is turned away here.
    if (!S_ISREG(status.st_mode))
        throw HoursArchive::ReadError(HoursArchive::ReadError::Reason::notAnArchive);
    if (status.st_size > limit)
        throw HoursArchive::ReadError(HoursArchive::ReadError::Reason::tooLarge);
    return status.st_size;
}

} // namespace

QByteArray HoursArchive::fileData(const QString& path, qint64 limit) {
    const Fd closer(openForReading(path));
    const qint64 size = checkChosenFile(closer, limit);
    const int fd = closer.get();
    // The file may grow while it is read: never take in more than one byte past the limit.
    QByteArray data;
    // The spare byte leaves room for the read that reports the end, so a file that keeps its size
    // needs no second allocation.
    data.resize(qsizetype(size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > limit)
                throw ReadError(ReadError::Reason::tooLarge);
            // Doubles up to one byte past the limit. With a limit of 100 and a size of 60 the
            // buffer goes from 61 to 101; if that fills too, the test above refuses the file.
            data.resize(std::min<qsizetype>(data.size() * 2, limit + 1));
        }
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw readFailure(errno);
        }
        if (n == 0)
            break;
        filled += n;
    }
    data.truncate(filled);
    return data;
}

std::optional<HoursArchive::Span> HoursArchive::span() const {
    if (entries.isEmpty())
        return std::nullopt;
    // Seeded from the first session, which the empty test above guarantees. The list need not be
    // in start order, so every session is looked at; last is the latest start, not an end.
    Span span{entries.startedAt(0), entries.startedAt(0)};
    for (qsizetype i = 0; i < entries.size(); ++i) {
        span.first = std::min(span.first, entries.startedAt(i));
        span.last = std::max(span.last, entries.startedAt(i));
    }
    return span;
}

double HoursArchive::seconds() const {
    // The clock is read once, so all open sessions count up to the same instant.
    return entries.seconds(Clock::now());
}

} // namespace vok

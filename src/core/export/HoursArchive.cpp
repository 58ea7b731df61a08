#include "export/HoursArchive.h"

#include "export/PrettyJsonList.h"
#include "model/RecordText.h"
#include "support/Fd.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/Uuid.h"

#include <QFile>

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

// No length of time in a file can honestly exceed the span of representable dates.
constexpr double kLongestSpan = 253402300800.0 - kDistantPast;

QString messageFor(HoursArchive::ReadError::Reason reason) {
    switch (reason) {
    case HoursArchive::ReadError::Reason::notAnArchive:
        break;
    case HoursArchive::ReadError::Reason::newerFormat:
        return QStringLiteral("This file was written by a newer Vok. Update Vok, then open it "
                              "again.");
    case HoursArchive::ReadError::Reason::tooLarge:
        return QStringLiteral("This file is too large to be hours written by Vok.");
    }
    return QStringLiteral("This is not a Vok file with hours in it.");
}

HoursArchive decode(const QByteArray& data) {
    const QJsonObject object = parseJsonObject(data);
    HoursArchive archive;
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

    const QJsonArray entries = requiredArray(object, u"entries");
    archive.entries.reserve(entries.size());
    for (const QJsonValue& value : entries) {
        const QJsonObject fields = objectValue(value, u"entries[]");
        // The store keeps a malformed id as its text, so an export can carry one: that session
        // alone is left out, not the whole file.
        if (const QJsonValue id = fields.value(u"id"); id.isString() && !isUuid(id.toString())) {
            ++archive.unreadableEntries;
            continue;
        }
        TimeEntry entry = TimeEntry::fromJson(fields, DateCoding::iso8601);
        // Dates are text within the years 1 to 9999; the one plain number must be a length.
        if (!(entry.pausedSeconds >= 0 && entry.pausedSeconds <= kLongestSpan))
            throw DecodingError(QStringLiteral("pausedSeconds is out of range."));
        archive.entries.append(std::move(entry));
    }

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
    if (archive.tasks)
        object.insert(QStringLiteral("tasks"), archive.tasks->toJson(DateCoding::iso8601));
    return object;
}

// Bytes gather in a buffer that goes to the device whenever it holds a few hundred KiB.
class DeviceSink {
public:
    explicit DeviceSink(QIODevice& device)
        : m_device(device) {
        m_bytes.reserve(kFlushAt + 4096);
    }
    void append(const char* data, qsizetype size) {
        m_bytes.append(data, size);
        if (m_bytes.size() >= kFlushAt)
            flush();
    }
    void flush() {
        if (!m_bytes.isEmpty() && m_device.write(m_bytes) != m_bytes.size())
            throw Error(m_device.errorString());
        m_bytes.clear();
    }

private:
    static constexpr qsizetype kFlushAt = 256 * 1024;
    QIODevice& m_device;
    QByteArray m_bytes;
};

} // namespace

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
    this->entries.reserve(entries.size());
    for (const TimeEntry& entry : entries)
        if (entry.endedAt)
            this->entries.append(entry);
}

bool HoursArchive::operator==(const HoursArchive& other) const {
    return sameText(kind, other.kind) && format == other.format &&
           sameText(administrationName, other.administrationName) &&
           sameText(machineName, other.machineName) && createdAt == other.createdAt &&
           projects == other.projects && entries == other.entries && tasks == other.tasks &&
           unreadableEntries == other.unreadableEntries;
}

QByteArray HoursArchive::encoded() const {
    qsizetype sizeHint = 0;
    for (const TimeEntry& entry : entries)
        sizeHint += 560 + entry.machineName.size() + entry.projectSerial.size() +
                    entry.projectName.size() + entry.clientName.size() + entry.note.size() +
                    entry.task.size();
    return prettyJsonWithList(envelopeOf(*this), "entries", entries.size(), sizeHint,
                              [&](qsizetype i) { return entries[i].toJson(DateCoding::iso8601); });
}

qsizetype HoursArchive::write(QIODevice& device, const SessionSource& source) const {
    const PrettyJsonFrame frame(envelopeOf(*this), "entries");
    if (!frame.found())
        throw Error(QStringLiteral("The hours could not be written.")); // never: our own layout
    DeviceSink out(device);
    out.append(frame.head().data(), frame.head().size());
    const JsonFormat format{true, true, false};
    qsizetype written = 0;
    source([&](const QList<TimeEntry>& sessions) {
        for (const TimeEntry& entry : sessions) {
            if (!entry.endedAt)
                continue;
            appendPrettyListElement(out, toJson(entry.toJson(DateCoding::iso8601), format),
                                    written == 0);
            ++written;
        }
    });
    if (written == 0) {
        const QByteArrayView rest = QByteArrayView(frame.whole).sliced(frame.headSize);
        out.append(rest.data(), rest.size());
    } else {
        out.append("\n  ]", 4);
        out.append(frame.tail().data(), frame.tail().size());
    }
    out.flush();
    return written;
}

HoursArchive HoursArchive::read(const QByteArray& data) {
    if (data.size() > sizeLimit)
        throw ReadError(ReadError::Reason::tooLarge);
    HoursArchive archive;
    try {
        archive = decode(data);
    } catch (const DecodingError&) {
        throw ReadError(ReadError::Reason::notAnArchive);
    }
    if (archive.kind != hoursKind)
        throw ReadError(ReadError::Reason::notAnArchive);
    if (archive.format > 1)
        throw ReadError(ReadError::Reason::newerFormat);
    return archive;
}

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

QByteArray HoursArchive::fileData(const QString& path) {
    const auto failed = [](int error) {
        return Error(QStringLiteral("The file could not be read: %1.").arg(systemMessage(error)));
    };
    // Non-blocking, so a named pipe cannot hang the open; the type test refuses it anyway.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        throw failed(errno);
    const Fd closer(fd);

    struct stat status {};
    if (::fstat(fd, &status) != 0)
        throw failed(errno);
    if (!S_ISREG(status.st_mode))
        throw ReadError(ReadError::Reason::notAnArchive);
    if (status.st_size > sizeLimit)
        throw ReadError(ReadError::Reason::tooLarge);

    // The file may grow while it is read: never take in more than one byte past the limit.
    QByteArray data;
    data.resize(qsizetype(status.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > sizeLimit)
                throw ReadError(ReadError::Reason::tooLarge);
            data.resize(std::min<qsizetype>(data.size() * 2, sizeLimit + 1));
        }
        const ssize_t n = ::read(fd, data.data() + filled, size_t(data.size() - filled));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            throw failed(errno);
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
    Span span{entries.front().startedAt, entries.front().startedAt};
    for (const TimeEntry& entry : entries) {
        span.first = std::min(span.first, entry.startedAt);
        span.last = std::max(span.last, entry.startedAt);
    }
    return span;
}

double HoursArchive::seconds() const {
    const Instant now = Clock::now();
    double total = 0;
    for (const TimeEntry& entry : entries)
        total += entry.duration(now);
    return total;
}

} // namespace vok

#pragma once

#include "export/PackedEntries.h"
#include "model/Project.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "support/Error.h"
#include "support/Instant.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>

namespace vok {

// The hours of one administration as one JSON file ("vok"), to carry them to another computer:
// its projects, its finished sessions and, when there is one, its task list.
struct HoursArchive {
    // What a "vok" file holds, told by its "kind" alone.
    enum class FileKind { invitation, hours, unknown };

    class ReadError : public Error {
    public:
        enum class Reason { notAnArchive, newerFormat, tooLarge, incomplete };

        explicit ReadError(Reason reason);
        Reason reason() const { return m_reason; }
        bool operator==(const ReadError& other) const { return m_reason == other.m_reason; }

    private:
        Reason m_reason;
    };

    // The "kind" of every archive (the field of that name holds it).
    static constexpr QStringView hoursKind = u"vok-hours";
    // The "kind" of a studio invitation, which shares the extension.
    static constexpr QStringView invitationKind = u"vok-studio-invite";
    static constexpr QStringView fileExtension = u"vok";
    // The largest file that is read, in bytes: 2 GB as file managers count (in thousands),
    // some three and a half million sessions. Files are read a piece at a time, so this bounds the
    // sessions held, not a copy of the file.
    static constexpr qint64 sizeLimit = 2'000'000'000;
    // The limit as the sentences that refuse a file say it: "2 GB".
    static QString sizeLimitText();

    QString kind = hoursKind.toString();
    long long format = 1;
    QString administrationName;
    QString machineName;
    Instant createdAt = 0;
    QList<Project> projects;
    PackedEntries entries; // finished sessions when written by this program
    std::optional<TaskList> tasks;
    // Sessions of the file left out when reading: their id is text that is not a UUID. Never
    // written.
    long long unreadableEntries = 0;

    HoursArchive() = default;
    // Keeps only the finished sessions, in the given order.
    HoursArchive(QString administrationName, QString machineName, QList<Project> projects,
                 const QList<TimeEntry>& entries, std::optional<TaskList> tasks, Instant createdAt);

    // Field by field; texts by canonical equivalence.
    bool operator==(const HoursArchive& other) const;

    // Pretty-printed JSON, keys sorted, slashes not escaped, whole-second UTC dates.
    QByteArray encoded() const;

    // Hands lists of sessions, in order, to the function it is given.
    using SessionSource =
        std::function<void(const std::function<void(const QList<TimeEntry>&)>& take)>;
    // Writes to the device the bytes encoded() would give with the finished sessions that
    // `source` hands over in place of `entries`, as they come: neither the sessions nor the
    // file are ever whole in memory. Returns how many sessions it wrote. Throws vok::Error
    // when the device fails, and what `source` throws; throws vok::Error as well once the
    // file would grow past `limit`, which no Vok would then open.
    qsizetype write(QIODevice& device, const SessionSource& source, qint64 limit = sizeLimit) const;

    // The archive in the bytes, sessions exactly as stored, except that a session whose id is
    // not a UUID is left out and counted. Throws ReadError: tooLarge before any decoding,
    // incomplete for a JSON object that ends before it closes (a file cut short), notAnArchive
    // for anything else that does not decode or is not of this kind, newerFormat for a format
    // above 1.
    static HoursArchive read(const QByteArray& data);
    // Told, as a read goes on, how many bytes it has read of how many; answers whether the
    // read is still wanted. A read that is no longer wanted throws Stopped.
    using ReadWatch = std::function<bool(qint64 read, qint64 size)>;
    struct Stopped {};

    // The same, read from the device as it comes: only the session at hand is held as text.
    // Throws ReadError tooLarge once more than `limit` bytes came, and vok::Error when the
    // device fails.
    static HoursArchive read(QIODevice& device, qint64 limit, const ReadWatch& watch = {});
    // The archive in a file a person chose, read as fileData checks it, but streamed; `watch`
    // is told after every piece read.
    static HoursArchive readFile(const QString& path, qint64 limit = sizeLimit,
                                 const ReadWatch& watch = {});

    // Peeks at "kind" only; never fails.
    static FileKind kindOf(const QByteArray& data);

    // The bytes of a file a person chose: only a regular file, and only when it is no larger
    // than `limit` (checked before reading). Throws ReadError (notAnArchive for anything
    // that is not a regular file, tooLarge) or vok::Error when the file cannot be read.
    static QByteArray fileData(const QString& path, qint64 limit = sizeLimit);

    struct Span {
        Instant first = 0;
        Instant last = 0;
        bool operator==(const Span&) const = default;
    };
    // Earliest and latest start among the sessions; absent without sessions.
    std::optional<Span> span() const;
    // Tracked seconds of all sessions, open ones counted up to now.
    double seconds() const;
};

} // namespace vok

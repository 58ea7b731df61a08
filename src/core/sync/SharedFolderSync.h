#pragma once

#include "model/Project.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <mutex>
#include <optional>

namespace vok {

class EntryStore;

// Exchanges one administration's project list and task list with the other computers of a
// studio through the studio folder. Thread-safe and synchronous: every public operation holds
// the object's own mutex. Never run it on the main thread: the folder may be a hung share.
class SharedFolderSync {
public:
    // The counts of one sync pass.
    struct Summary {
        int peersSeen = 0;
        QStringList peerNames;
        int projectsReceived = 0;
        int projectsShared = 0;
        int shardsRead = 0;
        int shardsUnchanged = 0;
        int shardsWritten = 0;
        int filesSkipped = 0;
        int stalePeersRemoved = 0;
        int legacyPeers = 0;
        bool tasksReceived = false;

        bool operator==(const Summary&) const = default;
    };

    // What a pass remembers of a file it read, to skip it while it is unchanged.
    struct FileStamp {
        std::optional<Instant> modified;
        qint64 size = 0;

        bool operator==(const FileStamp&) const = default;
    };

    // The hidden folder inside the studio folder that holds all studio data.
    static constexpr QStringView containerName = u".vok";
    static constexpr QStringView peersFolderName = u"peers";
    static constexpr QStringView metaFileName = u"meta.json";
    // The number of shard files a computer's project list is spread over.
    static constexpr int shardCount = 64;
    // A closed project is published for this long after its last change (90 days).
    static constexpr double closedProjectGracePeriod = 7'776'000;

    SharedFolderSync(EntryStore& store, QString folder, QString machineId, QString machineName);
    SharedFolderSync(const SharedFolderSync&) = delete;
    SharedFolderSync& operator=(const SharedFolderSync&) = delete;

    const QString& folder() const { return m_folder; }
    const QString& machineId() const { return m_machineId; }
    const QString& machineName() const { return m_machineName; }

    // This computer's folder: studio folder/.vok/peers/<machine id>.
    QString ownDirectory() const;

    // Writes this computer's "meta.json" when it is missing or when forced; an existing one is
    // otherwise left alone whatever it holds. Throws the encoding or writing error.
    void writeMetaIfNeeded(qint64 projectCount, bool force);

    // Replaces the target with the data through a hidden temporary file in the same folder
    // (".<name>.<8 hex digits>.tmp"), written in full and flushed to disk first. Leaves the old
    // file or the new one, never a partial one, and no temporary file. Creates no folder;
    // never writes through a link in place of the target's folder. Throws FileError.
    static void write(const QByteArray& data, const QString& target);

    // The shard (0...63) of a project number: 64-bit FNV-1a over its UTF-8 bytes, AND 63.
    static int shardIndex(QStringView number);

    // The projects this computer publishes, in the given order: numbered ones (not "INT:" or
    // "LOCAL:") that are active or changed less than 90 days before `now`.
    static QList<Project> worthSharing(const QList<Project>& projects, Instant now);

    // The JSON of every studio folder record: pretty, keys sorted, "/" escaped.
    static QByteArray encode(const JsonValue& value);

private:
    void writeMetaLocked(qint64 projectCount, bool force);

    std::mutex m_mutex;
    EntryStore& m_store;
    QString m_folder;
    QString m_machineId;
    QString m_machineName;
};

} // namespace vok

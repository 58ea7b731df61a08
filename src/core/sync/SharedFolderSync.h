#pragma once

#include "model/Project.h"
#include "model/TaskList.h"
#include "store/EntryStore.h"
#include "support/Error.h"
#include "support/Instant.h"
#include "sync/SharedProject.h"
#include "sync/StudioRecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace vok {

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
        bool didPublish() const { return shardsWritten > 0; }
    };

    // What a pass remembers of a file it read, to skip it while it is unchanged.
    struct FileStamp {
        std::optional<Instant> modified; // absent when it cannot be read
        qint64 size = -1;                // -1 when it cannot be read

        bool operator==(const FileStamp&) const = default;
    };

    // What one reading of the other computers' files yields.
    struct ReadResult {
        QList<SharedProject> projects;
        QSet<QString> peers;
        int shardsRead = 0;
        int shardsUnchanged = 0;
        int skipped = 0;
        int legacyPeers = 0;
        QList<TaskList> taskLists;
    };

    // The studio folder is not there (an unmounted share, or a file in its place).
    class SyncError : public Error {
    public:
        enum class Kind { folderUnreachable };

        static SyncError folderUnreachable(const QString& path);

        Kind kind() const { return m_kind; }
        const QString& path() const { return m_path; }

    private:
        SyncError(Kind kind, QString path);
        Kind m_kind;
        QString m_path;
    };

    // A machine id that cannot stand as one folder name on the share.
    class InvalidMachineId : public Error {
    public:
        explicit InvalidMachineId(const QString& machineId);
    };

    // The hidden folder inside the studio folder that holds all studio data.
    static constexpr QStringView containerName = StudioRecord::containerName;
    static constexpr QStringView peersFolderName = u"peers";
    static constexpr QStringView metaFileName = u"meta.json";
    static constexpr QStringView tasksFileName = u"tasks.json";
    // The number of shard files a computer's project list is spread over.
    static constexpr int shardCount = 64;
    // Another computer's entry untouched for this long is removed (180 days).
    static constexpr double stalePeerLifetime = 15'552'000;
    // A closed project is published for this long after its last change (90 days).
    static constexpr double closedProjectGracePeriod = 7'776'000;
    // Files of other computers larger than this are passed over, never read whole.
    static constexpr qint64 maximumFileSize = 32 * 1024 * 1024;

    // The store is shared: a pass running on a worker keeps it open even when the user has
    // switched administrations meanwhile.
    SharedFolderSync(std::shared_ptr<EntryStore> store, QString folder, QString machineId,
                     QString machineName);
    SharedFolderSync(const SharedFolderSync&) = delete;
    SharedFolderSync& operator=(const SharedFolderSync&) = delete;

    // The caches, copied out.
    QHash<QString, FileStamp> seen() const;
    QHash<QString, QString> peerNames() const;
    QMap<int, QList<SharedProject>> publishedShards() const;
    std::optional<TaskList> publishedTasks() const;

    const std::shared_ptr<EntryStore>& store() const { return m_store; }
    const QString& folder() const { return m_folder; }
    const QString& machineId() const { return m_machineId; }
    const QString& machineName() const { return m_machineName; }

    // The data folder of a studio folder: folder/.vok.
    static QString container(const QString& folder);
    // studio folder/.vok/peers
    QString peersDirectory() const;
    // This computer's folder: studio folder/.vok/peers/<machine id>.
    QString ownDirectory() const;
    // This computer's older single file: studio folder/.vok/peers/<machine id>.json.
    QString ownLegacyFile() const;

    // The first project with this number (trimmed, upper-cased) that any computer publishes
    // on the share; absent when none or when the number is blank. Reads at most two shard
    // files per computer and every older single file, and keeps nothing. Throws SyncError.
    std::optional<Project> projectOnShare(const QString& number);

    // Throws SyncError when the studio folder is not an existing folder. Creates nothing.
    void requireFolder() const;

    // One pass: prepare the folder, read the other computers' files, merge what arrived into
    // the store, take a newer task list, publish this computer's projects and task list, prune
    // computers silent for 180 days and tidy leftovers. Throws SyncError, InvalidMachineId, a
    // FileError, or the store's error; no partial summary.
    Summary sync(bool force);

    // Removes other computers' entries of the peers folder untouched for 180 days; returns
    // how many went. Never throws.
    int pruneStalePeers();
    // Removes leftover temporary files of interrupted writes. Never throws.
    void tidyOwnDirectory();
    // Checks the studio folder and makes this computer's folder. Throws SyncError (first, so an
    // unmounted share is always told as such), InvalidMachineId or FileError.
    void prepareFolder();
    // Reads what the other computers published, skipping files unchanged since they were last
    // read unless forced (older single files are skipped even then). Never throws.
    ReadResult readPeers(bool force);

    // Writes this computer's "meta.json" when it is missing or when forced; an existing one is
    // otherwise left alone whatever it holds. Throws the encoding or writing error.
    void writeMetaIfNeeded(qint64 projectCount, bool force);

    // The shard (0...63) of a project number: 64-bit FNV-1a over its UTF-8 bytes, AND 63.
    static int shardIndex(QStringView number);
    // "shard-xx.json" with the shard in two lower-case hexadecimal digits.
    static QString shardFileName(int shard);

    // The projects this computer publishes, in the given order: numbered ones (not "INT:" or
    // "LOCAL:") that are active or changed less than 90 days before `now`.
    static QList<Project> worthSharing(const QList<Project>& projects, Instant now);

    // Sorts by number in the plain order of text (code points of the composed form), stable.
    static void sortByNumber(QList<SharedProject>& projects);

private:
    void requireSafeMachineId() const;
    void prepareFolderLocked();
    int pruneLocked();
    void tidyLocked();
    ReadResult readPeersLocked(bool force);
    // A file's name in the file system's bytes, with a quick hash: a pass looks up every file
    // of every other computer, and Qt's seeded byte hash costs more than the file's stat.
    struct FileName {
        QByteArray bytes;

        bool operator==(const FileName&) const = default;
        friend size_t qHash(const FileName& name, size_t seed) noexcept {
            return std::hash<std::string_view>{}(
                       std::string_view(name.bytes.constData(), size_t(name.bytes.size()))) ^
                   seed;
        }
    };
    using Stamps = QHash<FileName, FileStamp>;

    // The stamps of the files of one folder met in a pass. In a quiet pass every file keeps
    // its last stamp, and the last map is kept as it is instead of being built again.
    class FreshStamps {
    public:
        explicit FreshStamps(Stamps last)
            : m_last(std::move(last)) {}
        // The file's stamp when the last pass met it.
        const FileStamp* last(const QByteArray& name) const {
            const auto found = m_last.constFind(FileName{name});
            return found == m_last.cend() ? nullptr : &*found;
        }
        void carry(const QByteArray& name, const FileStamp& stamp) {
            m_met.emplace_back(name, stamp);
        }
        void insert(const QByteArray& name, const FileStamp& stamp) {
            m_met.emplace_back(name, stamp);
            m_changed = true;
        }
        void drop() { m_changed = true; }
        Stamps take() const;

    private:
        Stamps m_last;
        std::vector<std::pair<QByteArray, FileStamp>> m_met;
        bool m_changed = false;
    };

    // The readers work relative to an open folder, so a link swapped in for a folder on the
    // share between listing and reading is never followed. Each fills the folder's fresh
    // stamps from the last ones, so whatever was not met in a pass drops out.
    void readPeerFolder(int peersFd, const QByteArray& native, const QString& peerId, bool force,
                        ReadResult& result, FreshStamps& fresh, QSet<QString>& metaMet);
    void readLegacyPeer(int peersFd, const QByteArray& native, const QString& name,
                        ReadResult& result, FreshStamps& fresh);
    void readMeta(int folderFd, const QString& peerId, const FileStamp& stamp, bool force,
                  ReadResult& result, FreshStamps& fresh);
    void readShard(int folderFd, const QByteArray& name, const FileStamp& stamp, bool force,
                   ReadResult& result, FreshStamps& fresh);
    void readTasks(int folderFd, const FileStamp& stamp, bool force, ReadResult& result,
                   FreshStamps& fresh);
    using Buckets = std::array<QList<SharedProject>, shardCount>;
    // The projects worth sharing, grouped and sorted into their buckets, as a pass last worked
    // them out. A quiet pass takes them as they are while the books are unchanged and no
    // closed project has outlived its grace period since.
    struct Sharing {
        EntryStore::Version books;
        Instant at = 0;
        std::optional<Instant> oldestInGrace; // the closed project that leaves first
        qsizetype count = 0;
        Buckets buckets;
    };
    const Sharing& sharing(bool force);
    static Buckets bucketsOf(const QList<Project>& projects);
    // Both write into this computer's folder (and its older single file into the peers
    // folder), given open.
    int publish(int peersFd, int ownFd, const Buckets& buckets, qsizetype projectCount, bool force);
    void publishTasks(int ownFd, const TaskList& list, bool force);
    void writeMetaAt(int ownFd, qint64 projectCount, bool force);
    // The data folder, the peers folder and this computer's folder.
    QStringList ownComponents() const;

    mutable std::mutex m_mutex;
    const std::shared_ptr<EntryStore> m_store;
    QString m_folder;
    QString m_machineId;
    QString m_machineName;
    // The read cache: per other computer's folder its files by name, and the older single
    // files by name; seen() gives it keyed "<folder>/<file>" and "<file>".
    QHash<QString, Stamps> m_seenInFolders;
    Stamps m_seenLegacy;
    QHash<QString, QString> m_peerNames;
    std::optional<Sharing> m_sharing;
    QMap<int, QList<SharedProject>> m_publishedShards;
    std::optional<TaskList> m_publishedTasks;
};

} // namespace vok

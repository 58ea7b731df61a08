/*
 * Exchanges projects and the task list between computers through files in a shared folder, where
 * this computer writes its own folder and a single-file catalog beside it and reads those of the
 * others. A pass runs in a fixed order under one mutex: make the folders, read the peers, merge
 * into the store, publish the store's state, then prune and tidy. Stamps of files already read let
 * later passes skip unchanged ones, and copies of what was last written let publishing skip equal
 * shards. Methods ending in Locked expect the mutex to be held.
 */
#include "sync/SharedFolderSync.h"

#include "store/EntryStore.h"
#include "support/Fd.h"
#include "support/FileNames.h"
#include "support/Parallel.h"
#include "support/TextFolding.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedTasks.h"
#include "sync/StudioFiles.h"

#include <QFile>

#include <algorithm>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vok {

namespace {

using FileStamp = SharedFolderSync::FileStamp;

// Shard files written at the same time.
constexpr size_t kWriters = 8;

// The nanoseconds stay as a fraction, so that two writes within one second can still be told
// apart: 5 s and 250000000 ns add up to 5.25.
FileStamp stampOf(const struct stat& info) {
    return FileStamp{Instant(info.st_mtim.tv_sec) + Instant(info.st_mtim.tv_nsec) / 1e9,
                     qint64(info.st_size)};
}

// The stamp of an entry itself (a link is not followed); no date and -1 when unreadable.
FileStamp stampAt(int folderFd, const QByteArray& name) {
    struct stat info {};
    if (::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return FileStamp{};
    return stampOf(info);
}

QStringList peersComponents() {
    return {SharedFolderSync::containerName.toString(),
            SharedFolderSync::peersFolderName.toString()};
}

// The peers folder of a studio folder, reached without following a link planted in place of
// the data folder or the peers folder (the studio folder itself is the user's choice).
int openPeersFolder(const QString& studio) {
    return StudioFiles::openFolder(studio, peersComponents());
}

using Listed = StudioFiles::NativeEntry;

bool isHidden(const Listed& entry) {
    return entry.native.startsWith('.');
}

// A regular file's bytes, at most `maxSize` of them, and the stamp of what was read; absent
// when it is missing, a link, not a regular file, unreadable or too large.
std::optional<QByteArray> readFileAt(int folderFd, const QByteArray& name, qint64 maxSize,
                                     FileStamp* stamp) {
    auto contents = StudioFiles::readAt(folderFd, name, maxSize);
    if (!contents)
        return std::nullopt;
    if (stamp)
        *stamp = FileStamp{contents->modified, contents->size};
    return std::move(contents->bytes);
}

// The case counts, and something must stand before the dot: "a.json" passes, "a.JSON" and ".json"
// do not.
bool hasJsonExtension(const QByteArray& name) {
    const std::string_view bytes(name.constData(), size_t(name.size()));
    const size_t dot = bytes.rfind('.');
    return dot != std::string_view::npos && dot > 0 && bytes.substr(dot + 1) == "json";
}

const QByteArray kMetaFile = QByteArrayLiteral("meta.json");
const QByteArray kTasksFile = QByteArrayLiteral("tasks.json");

// Missing bytes, a record that does not decode and a version above the current one all come out as
// absent, so callers have one failure to handle. Only Error is caught; other exceptions, such as
// running out of memory, still end the pass.
template <typename Record>
std::optional<Record> decodeAccepted(const std::optional<QByteArray>& bytes) {
    if (!bytes)
        return std::nullopt;
    try {
        Record record = Record::decode(*bytes);
        if (record.version > SharedCatalog::currentVersion)
            return std::nullopt;
        return record;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<Project> firstMatch(const QList<SharedProject>& projects, const QString& key) {
    for (const SharedProject& project : projects)
        if (Project::serialHolds(project.number, key))
            return project.project();
    return std::nullopt;
}

} // namespace

// The base is initialised before the members, so the message is built while path still holds its
// text; the move into m_path comes later.
SharedFolderSync::SyncError::SyncError(Kind kind, QString path)
    : Error(QStringLiteral("Cannot reach the shared folder at ") + path +
            QStringLiteral(". Is the NAS mounted?"))
    , m_kind(kind)
    , m_path(std::move(path)) {}

SharedFolderSync::SyncError SharedFolderSync::SyncError::folderUnreachable(const QString& path) {
    return SyncError(Kind::folderUnreachable, path);
}

SharedFolderSync::InvalidMachineId::InvalidMachineId(const QString& machineId)
    : Error(QStringLiteral("The machine id \"") + machineId +
            QStringLiteral("\" cannot name a folder in the shared folder.")) {}

SharedFolderSync::SharedFolderSync(std::shared_ptr<EntryStore> store, QString folder,
                                   QString machineId, QString machineName)
    : m_store(std::move(store))
    , m_folder(std::move(folder))
    , m_machineId(std::move(machineId))
    , m_machineName(std::move(machineName)) {}

// Joins both caches into one snapshot for the caller. A single file goes by its own name, a file
// in a peer's folder by both: "shard-0a.json" of peer "b" is listed as "b/shard-0a.json".
QHash<QString, SharedFolderSync::FileStamp> SharedFolderSync::seen() const {
    const std::lock_guard lock(m_mutex);
    QHash<QString, FileStamp> seen;
    for (auto file = m_seenLegacy.cbegin(); file != m_seenLegacy.cend(); ++file)
        seen.insert(QFile::decodeName(file.key().bytes), *file);
    for (auto folder = m_seenInFolders.cbegin(); folder != m_seenInFolders.cend(); ++folder)
        for (auto file = folder->cbegin(); file != folder->cend(); ++file)
            seen.insert(folder.key() + u'/' + QFile::decodeName(file.key().bytes), *file);
    return seen;
}

QHash<QString, QString> SharedFolderSync::peerNames() const {
    const std::lock_guard lock(m_mutex);
    return m_peerNames;
}

QMap<int, QList<SharedProject>> SharedFolderSync::publishedShards() const {
    const std::lock_guard lock(m_mutex);
    return m_publishedShards;
}

std::optional<TaskList> SharedFolderSync::publishedTasks() const {
    const std::lock_guard lock(m_mutex);
    return m_publishedTasks;
}

QString SharedFolderSync::container(const QString& folder) {
    return folder + u'/' + containerName;
}

QString SharedFolderSync::peersDirectory() const {
    return container(m_folder) + u'/' + peersFolderName;
}

QString SharedFolderSync::ownDirectory() const {
    return peersDirectory() + u'/' + m_machineId;
}

QString SharedFolderSync::ownLegacyFile() const {
    return peersDirectory() + u'/' + m_machineId + QStringLiteral(".json");
}

void SharedFolderSync::requireSafeMachineId() const {
    if (!isSafeFileNameComponent(m_machineId))
        throw InvalidMachineId(m_machineId);
}

void SharedFolderSync::requireFolder() const {
    struct stat info {};
    // The studio folder itself is the user's choice and may be a link to the share.
    if (m_folder.isEmpty() || ::stat(QFile::encodeName(m_folder).constData(), &info) != 0 ||
        !S_ISDIR(info.st_mode))
        throw SyncError::folderUnreachable(m_folder);
}

// --- The pass ---

SharedFolderSync::Summary SharedFolderSync::sync(bool force) {
    const std::lock_guard lock(m_mutex);
    Summary summary;
    prepareFolderLocked();

    // Copied before the read, because reading marks files as seen while their content has yet to
    // reach the store.
    const QHash<QString, Stamps> mergedInFolders = m_seenInFolders;
    const Stamps mergedLegacy = m_seenLegacy;
    ReadResult read = readPeersLocked(force);
    // Peers are counted by the canonical form of their names, not by folder: two computers with
    // the same name count as one.
    summary.peersSeen = int(read.peers.size());
    summary.peerNames = QStringList(read.peers.cbegin(), read.peers.cend());
    std::sort(summary.peerNames.begin(), summary.peerNames.end(),
              [](const QString& a, const QString& b) { return compareCodePoints(a, b) < 0; });
    summary.shardsRead = read.shardsRead;
    summary.shardsUnchanged = read.shardsUnchanged;
    summary.filesSkipped = read.skipped;

    try {
        if (!read.projects.isEmpty()) {
            QList<Project> received;
            received.reserve(read.projects.size());
            for (const SharedProject& project : std::as_const(read.projects))
                received << project.project();
            summary.projectsReceived = m_store->mergeProjects(received);
        }
        for (const TaskList& list : std::as_const(read.taskLists)) {
            // The store is asked anew for each list, so one saved a round earlier is what the next
            // has to beat. On equal dates the store's own list stays.
            if (list.updatedAt() > m_store->taskList().updatedAt()) {
                m_store->saveTaskList(list);
                summary.tasksReceived = true;
            }
        }
    } catch (...) {
        // What did not reach the store must be read again at the next pass.
        m_seenInFolders = mergedInFolders;
        // The peer names need no such return: a file is skipped only if its stamp matches too, and
        // the old stamps do not match what was new or changed.
        m_seenLegacy = mergedLegacy;
        throw;
    }

    // Worked out after the merge, so that it reflects the store with the received projects in it.
    // The reference points into m_sharing and holds until sharing() next replaces that, which
    // nothing in the rest of the pass does.
    const Sharing& shared = sharing(force);
    summary.projectsShared = int(shared.count);
    {
        // Every file is written, tested and removed inside folders opened once from the studio
        // folder down, so a link swapped in for one of them later in the pass is never followed.
        const QString own = ownDirectory();
        const Fd peersFd(StudioFiles::openToWrite(m_folder, peersComponents(), own));
        const Fd ownFd(StudioFiles::openToWriteAt(peersFd.get(), m_machineId, own));
        summary.shardsWritten =
            publish(peersFd.get(), ownFd.get(), shared.buckets, shared.count, force);
        publishTasks(ownFd.get(), m_store->taskList(), force);
    }

    summary.legacyPeers = read.legacyPeers;
    summary.stalePeersRemoved = pruneLocked();
    tidyLocked();
    return summary;
}

// --- Preparing, pruning, tidying ---

void SharedFolderSync::prepareFolder() {
    const std::lock_guard lock(m_mutex);
    prepareFolderLocked();
}

// Both checks come before anything is created: the studio folder has to be there already, and the
// machine id is about to become a folder's name. If both are wrong, the unreachable folder is what
// gets reported.
void SharedFolderSync::prepareFolderLocked() {
    requireFolder();
    requireSafeMachineId();
    // ".vok" is hidden by its leading dot; nothing else marks folders hidden here.
    StudioFiles::makeFolders(m_folder,
                             {containerName.toString(), peersFolderName.toString(), m_machineId});
}

int SharedFolderSync::pruneStalePeers() {
    const std::lock_guard lock(m_mutex);
    return pruneLocked();
}

// Judges each entry by its own modification date. For a folder that date moves when entries in it
// are added, removed or renamed, not when a file in it is written in place. The result counts
// entries, so a peer's folder and its single file make two.
int SharedFolderSync::pruneLocked() {
    const Instant cutOff = Clock::now() - stalePeerLifetime;
    const Fd peersFd(openPeersFolder(m_folder));
    if (!peersFd.isOpen())
        return 0;
    const auto entries = StudioFiles::listAt(peersFd.get());
    if (!entries)
        return 0;
    const QByteArray own = QFile::encodeName(m_machineId);
    const QByteArray ownLegacy = own + ".json";
    int removed = 0;
    // Each entry goes by its own bytes from the folder that was listed, never by a path made
    // again from its decoded name.
    for (const Listed& entry : *entries) {
        if (entry.native == own || entry.native == ownLegacy)
            continue;
        const FileStamp stamp = stampAt(peersFd.get(), entry.native);
        // An entry whose date cannot be read stays. With the time at 100 and a lifetime of 30 the
        // cut-off is 70: an entry of 69 goes, one of 70 stays.
        if (!stamp.modified || !(*stamp.modified < cutOff))
            continue;
        if (StudioFiles::removeAt(peersFd.get(), entry.native))
            ++removed;
    }
    return removed;
}

void SharedFolderSync::tidyOwnDirectory() {
    const std::lock_guard lock(m_mutex);
    tidyLocked();
}

void SharedFolderSync::tidyLocked() {
    const Fd peersFd(openPeersFolder(m_folder));
    if (!peersFd.isOpen())
        return;
    const auto removeListed = [](int folderFd, const auto& doomed) {
        const auto entries = StudioFiles::listAt(folderFd);
        if (!entries)
            return;
        for (const Listed& entry : *entries)
            if (doomed(entry.native))
                StudioFiles::removeAt(folderFd, entry.native);
    };
    // If the own folder cannot be opened, only this step is left out and the peers folder is still
    // tidied.
    if (const Fd ownFd(StudioFiles::openFolderAt(peersFd.get(), QFile::encodeName(m_machineId)));
        ownFd.isOpen())
        removeListed(ownFd.get(), [](const QByteArray& name) {
            return name.contains(".tmp") || name.startsWith(".sb-");
        });
    removeListed(peersFd.get(), [](const QByteArray& name) { return name.contains(".tmp"); });
}

// --- Reading ---

SharedFolderSync::ReadResult SharedFolderSync::readPeers(bool force) {
    const std::lock_guard lock(m_mutex);
    return readPeersLocked(force);
}

// Walks the peers folder once and builds the caches anew from what it meets. A peers folder that
// cannot be opened or listed counts as empty: stamps and names are all forgotten, and the files
// are read again once it is back.
SharedFolderSync::ReadResult SharedFolderSync::readPeersLocked(bool force) {
    ReadResult result;
    QHash<QString, Stamps> inFolders;
    FreshStamps legacy(m_seenLegacy);
    QSet<QString> metaMet;
    QSet<QString> legacyMet;
    const Fd peersFd(openPeersFolder(m_folder));
    const auto entries = peersFd.isOpen() ? StudioFiles::listAt(peersFd.get()) : std::nullopt;
    if (entries) {
        const QString ownLegacy = m_machineId + QStringLiteral(".json");
        for (const Listed& entry : *entries) {
            if (isHidden(entry))
                continue;
            const QString name = entry.name();
            if (entry.type == StudioFiles::Type::directory) {
                if (name != m_machineId) {
                    FreshStamps fresh(m_seenInFolders.value(name));
                    readPeerFolder(peersFd.get(), entry.native, name, force, result, fresh,
                                   metaMet);
                    Stamps stamps = fresh.take();
                    if (!stamps.isEmpty())
                        inFolders.insert(name, std::move(stamps));
                }
                // Folders stop here whatever they are called, so one named "x.json" is not taken
                // for a single-file catalog.
                continue;
            }
            if (name == ownLegacy || !hasJsonExtension(entry.native))
                continue;
            readLegacyPeer(peersFd.get(), entry.native, name, result, legacy);
            legacyMet.insert(name);
        }
    }

    // Files and folders that have gone leave the caches.
    m_seenInFolders = std::move(inFolders);
    m_seenLegacy = legacy.take();
    // Keys are folder names for meta.json and full file names for single files, so a computer with
    // both forms can have the entries "abc" and "abc.json". A file that was met but could not be
    // read keeps the name learned earlier, and its peer is still counted below.
    for (auto it = m_peerNames.begin(); it != m_peerNames.end();) {
        const bool present = metaMet.contains(it.key()) || legacyMet.contains(it.key());
        it = present ? std::next(it) : m_peerNames.erase(it);
    }
    for (const QString& name : std::as_const(m_peerNames))
        result.peers.insert(canonicalForm(name));
    return result;
}

void SharedFolderSync::readPeerFolder(int peersFd, const QByteArray& native, const QString& peerId,
                                      bool force, ReadResult& result, FreshStamps& fresh,
                                      QSet<QString>& metaMet) {
    const Fd folderFd(StudioFiles::openFolderAt(peersFd, native));
    const auto entries = folderFd.isOpen() ? StudioFiles::listAt(folderFd.get()) : std::nullopt;
    // Leaves fresh without any stamp met, so the caller keeps no entry for this peer and a later
    // pass reads the whole folder again.
    if (!entries)
        return;
    for (const Listed& entry : *entries) {
        if (isHidden(entry) || !hasJsonExtension(entry.native))
            continue;
        // This stamp only decides whether to read. The one kept afterwards comes from the read
        // itself, so if the file is replaced in between, the cache still describes the bytes that
        // were taken.
        const FileStamp stamp = stampAt(folderFd.get(), entry.native);
        // Shard files are nearly all of them: test for them first.
        if (entry.native.startsWith("shard-")) {
            readShard(folderFd.get(), entry.native, stamp, force, result, fresh);
        } else if (entry.native == kMetaFile) {
            metaMet.insert(peerId);
            readMeta(folderFd.get(), peerId, stamp, force, result, fresh);
        } else if (entry.native == kTasksFile) {
            readTasks(folderFd.get(), stamp, force, result, fresh);
        }
    }
}

void SharedFolderSync::readMeta(int folderFd, const QString& peerId, const FileStamp& stamp,
                                bool force, ReadResult& result, FreshStamps& fresh) {
    const QByteArray& name = kMetaFile;
    const auto known = m_peerNames.constFind(peerId);
    const FileStamp* cached = fresh.last(name);
    // An equal stamp is not enough here: without a remembered name the file has to be read again,
    // or the peer would go unnamed.
    if (!force && known != m_peerNames.cend() && cached && *cached == stamp) {
        fresh.carry(name, *cached);
        result.peers.insert(canonicalForm(*known));
        return;
    }
    FileStamp readStamp;
    const auto meta =
        decodeAccepted<PeerMeta>(readFileAt(folderFd, name, maximumFileSize, &readStamp));
    if (!meta) {
        fresh.drop();
        ++result.skipped;
        return;
    }
    fresh.insert(name, readStamp);
    m_peerNames.insert(peerId, meta->machineName);
    result.peers.insert(canonicalForm(meta->machineName));
}

void SharedFolderSync::readShard(int folderFd, const QByteArray& name, const FileStamp& stamp,
                                 bool force, ReadResult& result, FreshStamps& fresh) {
    const FileStamp* cached = fresh.last(name);
    // An equal stamp means an earlier read already handed these projects over, so the shard is
    // only counted and adds none to the result.
    if (!force && cached && *cached == stamp) {
        fresh.carry(name, *cached);
        ++result.shardsUnchanged;
        return;
    }
    FileStamp readStamp;
    auto shard =
        decodeAccepted<CatalogShard>(readFileAt(folderFd, name, maximumFileSize, &readStamp));
    // No stamp is entered for a shard that fails, so that a later pass tries it again even if the
    // file has not changed.
    if (!shard) {
        fresh.drop();
        ++result.skipped;
        return;
    }
    fresh.insert(name, readStamp);
    ++result.shardsRead;
    result.projects.append(std::move(shard->projects));
}

void SharedFolderSync::readTasks(int folderFd, const FileStamp& stamp, bool force,
                                 ReadResult& result, FreshStamps& fresh) {
    const QByteArray& name = kTasksFile;
    const FileStamp* cached = fresh.last(name);
    if (!force && cached && *cached == stamp) {
        fresh.carry(name, *cached);
        return;
    }
    FileStamp readStamp;
    const auto tasks =
        decodeAccepted<SharedTasks>(readFileAt(folderFd, name, maximumFileSize, &readStamp));
    // Without force this point is reached only when the stamp is new or differs from the cached
    // one. Keeping the old stamp therefore does not stop the next pass from trying again, as long
    // as the file still differs from it.
    if (!tasks) {
        // An unreadable task list keeps its last stamp.
        if (cached)
            fresh.insert(name, *cached);
        ++result.skipped;
        return;
    }
    fresh.insert(name, readStamp);
    result.taskLists << tasks->list;
}

// There is no force here: even a forced pass leaves a single file unread when its name is known
// and its stamp is equal. It counts as a legacy peer either way, but not when it fails to decode.
void SharedFolderSync::readLegacyPeer(int peersFd, const QByteArray& native, const QString& name,
                                      ReadResult& result, FreshStamps& fresh) {
    const FileStamp stamp = stampAt(peersFd, native);
    const auto known = m_peerNames.constFind(name);
    const FileStamp* cached = fresh.last(native);
    if (known != m_peerNames.cend() && cached && *cached == stamp) {
        fresh.carry(native, *cached);
        result.peers.insert(canonicalForm(*known));
        ++result.legacyPeers;
        return;
    }
    FileStamp readStamp;
    auto catalog =
        decodeAccepted<LegacyCatalog>(readFileAt(peersFd, native, maximumFileSize, &readStamp));
    if (!catalog) {
        fresh.drop();
        ++result.skipped;
        return;
    }
    fresh.insert(native, readStamp);
    m_peerNames.insert(name, catalog->machineName);
    result.peers.insert(canonicalForm(catalog->machineName));
    result.projects.append(std::move(catalog->projects));
    ++result.legacyPeers;
}

// If nothing changed and as many files were met as were known, the set is the same and the old map
// is returned without a rebuild. With 63 files met of 64 known, one has gone, and the map is built
// from those met.
SharedFolderSync::Stamps SharedFolderSync::FreshStamps::take() const {
    if (!m_changed && qsizetype(m_met.size()) == m_last.size())
        return m_last;
    Stamps stamps;
    stamps.reserve(qsizetype(m_met.size()));
    for (const auto& [name, stamp] : m_met)
        stamps.insert(FileName{name}, stamp);
    return stamps;
}

// --- Publishing ---

void SharedFolderSync::sortByNumber(QList<SharedProject>& projects) {
    // Each canonical form is computed once and sorted along with its index, instead of anew at
    // every comparison; the projects themselves move once, at the end. The order is by code
    // points, not by value, so "10" comes before "9". The sort is stable: projects with equal keys
    // keep the order they came in.
    struct Keyed {
        QString key;
        qsizetype index;
    };
    std::vector<Keyed> keys;
    keys.reserve(size_t(projects.size()));
    for (qsizetype i = 0; i < projects.size(); ++i)
        keys.push_back(Keyed{canonicalForm(projects[i].number), i});
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
        return compareCodePoints(a.key, b.key) < 0;
    });
    QList<SharedProject> sorted;
    sorted.reserve(projects.size());
    for (const Keyed& keyed : keys)
        sorted << std::move(projects[keyed.index]);
    projects = std::move(sorted);
}

// Two lower-case hexadecimal digits, padded with a zero: 10 gives "shard-0a.json" and 63 gives
// "shard-3f.json".
QString SharedFolderSync::shardFileName(int shard) {
    return QStringLiteral("shard-%1.json").arg(shard, 2, 16, QLatin1Char('0'));
}

const SharedFolderSync::Sharing& SharedFolderSync::sharing(bool force) {
    // The version is read before the projects, so a change arriving in between leaves an outdated
    // version here and the next call looks again. The last result is reused while the version is
    // the same, the clock has not gone back and the closed project with the oldest update is still
    // in its grace period; no other closed project can run out sooner. With a grace of 100 and
    // that update at 20, the result serves until just before 120.
    const EntryStore::Version books = m_store->version();
    const Instant now = Clock::now();
    // Time only moves closed projects out (or, set back, in again).
    if (!force && m_sharing && m_sharing->books == books && !(now < m_sharing->at) &&
        (!m_sharing->oldestInGrace || now - *m_sharing->oldestInGrace < closedProjectGracePeriod))
        return *m_sharing;
    const QList<Project> shared = worthSharing(m_store->projects(true), now);
    Sharing fresh{books, now, std::nullopt, shared.size(), bucketsOf(shared)};
    for (const Project& project : shared)
        if (!project.isActive && (!fresh.oldestInGrace || project.updatedAt < *fresh.oldestInGrace))
            fresh.oldestInGrace = project.updatedAt;
    m_sharing = std::move(fresh);
    return *m_sharing;
}

SharedFolderSync::Buckets SharedFolderSync::bucketsOf(const QList<Project>& projects) {
    Buckets buckets;
    for (const Project& project : projects) {
        SharedProject shared(project);
        // std::move is only a cast, so the index is computed from an intact number before the list
        // takes the project over. Buckets that get no project stay as empty lists, which tell
        // publish() to remove their files.
        buckets[size_t(shardIndex(shared.number))] << std::move(shared);
    }
    for (QList<SharedProject>& list : buckets)
        sortByNumber(list);
    return buckets;
}

// Chooses and encodes the shards one after another, writes them in parallel, then records the
// results back on the calling thread. A shard that fails ends the method by exception before the
// meta file and the single-file catalog are renewed. The result counts shard files written, not
// those removed.
int SharedFolderSync::publish(int peersFd, int ownFd, const Buckets& buckets,
                              qsizetype projectCount, bool force) {
    const QString own = ownDirectory();
    struct Job {
        int shard;
        QByteArray data;
        std::exception_ptr error;
    };
    std::vector<Job> jobs;
    std::exception_ptr encodingError;
    for (int shard = 0; shard < shardCount; ++shard) {
        const QList<SharedProject>& list = buckets[size_t(shard)];
        const QByteArray name = shardFileName(shard).toLatin1();
        const bool exists = StudioFiles::existsAt(ownFd, name);
        // An emptied bucket takes its file off the share, so peers no longer find its former
        // projects there. Its remembered list goes too.
        if (list.isEmpty()) {
            if (exists)
                ::unlinkat(ownFd, name.constData(), 0);
            m_publishedShards.remove(shard);
            continue;
        }
        // Both conditions matter: equal content alone would not bring back a file that was deleted
        // from the share.
        if (!force && exists) {
            const auto cached = m_publishedShards.constFind(shard);
            if (cached != m_publishedShards.cend() && *cached == list)
                continue;
        }
        // After a failed encoding no further shard is prepared, but the loop goes on removing the
        // files of empty buckets, and the jobs already queued are still written before the error
        // is thrown.
        if (encodingError)
            continue;
        try {
            jobs.push_back(Job{shard, CatalogShard{1, m_machineId, shard, list}.encoded(), {}});
        } catch (...) {
            encodingError = std::current_exception();
        }
    }

    // Each write waits for the share to flush the file; a few at a time hide that wait.
    Parallel::forEach(jobs.size(), kWriters, [&](size_t i) {
        // Each call touches only its own job, so no lock is needed; errors are stored there and
        // looked at once all the writes are done.
        try {
            const QString name = shardFileName(jobs[i].shard);
            StudioFiles::replaceAt(ownFd, name, jobs[i].data, false, own + u'/' + name);
        } catch (...) {
            jobs[i].error = std::current_exception();
        }
    });

    int written = 0;
    std::exception_ptr firstError;
    for (const Job& job : jobs) {
        if (job.error) {
            if (!firstError)
                firstError = job.error;
            continue;
        }
        // Recorded only after a successful write. A failed shard keeps whatever entry it had, so
        // the cache does not claim content that was not written.
        m_publishedShards.insert(job.shard, buckets[size_t(job.shard)]);
        ++written;
    }
    // One flush of the folder covers all the shards, and it comes before the rethrow so that it
    // also serves those written beside a failed one.
    if (written > 0)
        ::fsync(ownFd);
    if (firstError)
        std::rethrow_exception(firstError);
    if (encodingError)
        std::rethrow_exception(encodingError);

    writeMetaAt(ownFd, projectCount, force || written > 0);

    const QString legacyName = m_machineId + QStringLiteral(".json");
    if (written > 0 || force || !StudioFiles::existsAt(peersFd, QFile::encodeName(legacyName))) {
        LegacyCatalog catalog;
        catalog.machineId = m_machineId;
        catalog.machineName = m_machineName;
        catalog.writtenAt = Clock::now();
        catalog.projects.reserve(projectCount);
        for (const QList<SharedProject>& list : buckets)
            catalog.projects.append(list);
        // Each bucket is sorted in itself, but joined they follow the shard index, so the whole
        // list has to be sorted again.
        sortByNumber(catalog.projects);
        try {
            StudioFiles::replaceAt(peersFd, legacyName, catalog.encoded(), true, ownLegacyFile());
        } catch (const Error&) {
            // Only older programs read it; the shards are what counts.
        }
    }
    return written;
}

// A list that was never set is not published, so a computer without tasks of its own puts no empty
// list on the share.
void SharedFolderSync::publishTasks(int ownFd, const TaskList& list, bool force) {
    if (!list.hasBeenSet())
        return;
    const QString name = tasksFileName.toString();
    if (!force && StudioFiles::existsAt(ownFd, QFile::encodeName(name)) && m_publishedTasks == list)
        return;
    SharedTasks record;
    record.machineId = m_machineId;
    record.list = list;
    StudioFiles::replaceAt(ownFd, name, record.encoded(), true, ownDirectory() + u'/' + name);
    m_publishedTasks = list;
}

// Takes the mutex and opens the folder itself; publish() already has both and calls writeMetaAt
// directly.
void SharedFolderSync::writeMetaIfNeeded(qint64 projectCount, bool force) {
    const std::lock_guard lock(m_mutex);
    const Fd ownFd(
        StudioFiles::openToWrite(m_folder, ownComponents(), ownDirectory() + u'/' + metaFileName));
    writeMetaAt(ownFd.get(), projectCount, force);
}

void SharedFolderSync::writeMetaAt(int ownFd, qint64 projectCount, bool force) {
    const QString name = metaFileName.toString();
    // Only the file's presence is tested, not its content, so a caller with new numbers has to
    // pass force, as publish() does after writing a shard.
    if (!force && StudioFiles::existsAt(ownFd, QFile::encodeName(name)))
        return;
    PeerMeta meta;
    meta.version = 1;
    meta.machineId = m_machineId;
    meta.machineName = m_machineName;
    meta.writtenAt = Clock::now();
    meta.projectCount = projectCount;
    meta.shardCount = shardCount;
    StudioFiles::replaceAt(ownFd, name, meta.encoded(), true, ownDirectory() + u'/' + name);
}

QStringList SharedFolderSync::ownComponents() const {
    return peersComponents() << m_machineId;
}

// --- Looking one project up ---

std::optional<Project> SharedFolderSync::projectOnShare(const QString& number) {
    // Reads the share directly and neither uses nor changes the stamps, so a file looked at here
    // still counts as unread for the next pass. The first match in listing order wins, and the own
    // folder is searched like the others. An unreachable studio folder throws; an empty number or
    // no match gives nothing.
    const std::lock_guard lock(m_mutex);
    const QString typed = trimmed(number);
    const QString key = Project::normalizedNumber(number);
    if (key.isEmpty())
        return std::nullopt;
    requireFolder();

    // The shard depends on the exact bytes of the number, so the typed and the normalised spelling
    // can fall into different files. Both are tried, or just one if they agree.
    QList<QByteArray> candidates{shardFileName(shardIndex(typed)).toLatin1()};
    if (const QByteArray other = shardFileName(shardIndex(key)).toLatin1(),
        first = candidates.first();
        other != first)
        candidates << other;

    const Fd peersFd(openPeersFolder(m_folder));
    const auto entries = peersFd.isOpen() ? StudioFiles::listAt(peersFd.get()) : std::nullopt;
    if (!entries)
        return std::nullopt;
    const QString ownLegacy = m_machineId + QStringLiteral(".json");
    for (const Listed& entry : *entries) {
        if (isHidden(entry))
            continue;
        if (entry.type == StudioFiles::Type::directory) {
            const Fd folderFd(StudioFiles::openFolderAt(peersFd.get(), entry.native));
            if (!folderFd.isOpen())
                continue;
            for (const QByteArray& candidate : std::as_const(candidates)) {
                const auto shard = decodeAccepted<CatalogShard>(
                    readFileAt(folderFd.get(), candidate, maximumFileSize, nullptr));
                if (!shard)
                    continue;
                if (auto found = firstMatch(shard->projects, key))
                    return found;
            }
            continue;
        }
        // The own single file is passed over because it repeats the projects in the own folder's
        // shards.
        if (entry.name() == ownLegacy || !hasJsonExtension(entry.native))
            continue;
        const auto bytes = readFileAt(peersFd.get(), entry.native, maximumFileSize, nullptr);
        if (!bytes)
            continue;
        try {
            // Older single files are searched whatever their version.
            const LegacyCatalog catalog = LegacyCatalog::decode(*bytes);
            if (auto found = firstMatch(catalog.projects, key))
                return found;
        } catch (const Error&) {
        }
    }
    return std::nullopt;
}

// The 64-bit FNV-1a hash of the UTF-8 bytes, cut to its low six bits. Every computer must get the
// same index for a number, since lookups go straight to the file it names. For "1" the low byte
// 0x25 becomes 0x14 after the exclusive or, and the multiplication leaves 60 in the low six bits:
// "shard-3c.json".
int SharedFolderSync::shardIndex(QStringView number) {
    const QByteArray bytes = number.toUtf8();
    quint64 hash = 0xcbf29ce484222325ULL;
    for (const char byte : bytes) {
        // The cast matters where char is signed: a byte from 0x80 up would otherwise set all the
        // high bits and give another shard.
        hash ^= static_cast<unsigned char>(byte);
        hash *= 0x100000001b3ULL;
    }
    return static_cast<int>(hash & 63);
}

QList<Project> SharedFolderSync::worthSharing(const QList<Project>& projects, Instant now) {
    QList<Project> shared;
    for (const Project& project : projects) {
        if (project.needsNumber() || project.serial.startsWith(QLatin1String("INT:")))
            continue;
        // The bound is strict and must match the reuse test in sharing(). With a grace of 30, a
        // closed project updated at 70 is shared at 99 and no longer at 100; an update dated in
        // the future counts as within the period.
        if (project.isActive || now - project.updatedAt < closedProjectGracePeriod)
            shared << project;
    }
    return shared;
}

} // namespace vok

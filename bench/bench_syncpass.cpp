// The studio folder exchange at studio scale: 100 other computers with 64 shard files each
// and 5,000 projects in all. Goals: first pass under 1 s; a quiet pass under 50 ms and within
// twice a bare stat of every file in the tree; one changed project writes one shard file.
#include "model/Project.h"
#include "store/EntryStore.h"
#include "support/Instant.h"
#include "sync/CatalogShard.h"
#include "sync/LegacyCatalog.h"
#include "sync/PeerMeta.h"
#include "sync/SharedFolderSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

using namespace vok;

namespace {

// 5,000 projects over 100 computers is 50 each. The 50 and 64 passed to PeerMeta below are
// literals that match this and the shard count, so change them together.
constexpr int kPeers = 100;
constexpr int kProjects = 5000;
// The benchmarks that sync pin the clock to this instant, and the projects' dates are set relative
// to it.
constexpr Instant kNow = 1'717'200'000;
// Ends in FFFF where the generated ids end in zeros, so it can't coincide with one of the 100
// peers, not even peer 0.
const QString kOwnId = QStringLiteral("00000000-0000-4000-8000-00000000FFFF");

// Stops the run if a file can't be opened, as a smaller tree would make the timings look better
// than they are. The folder must already exist.
void put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

// The studio folder, made once for every benchmark of the run.
struct Studio {
    // Members are initialised in this order, and `folder` and `peers` each use the one before, so
    // the order must stay.
    QTemporaryDir temp;
    QString folder = temp.path() + QStringLiteral("/Studio");
    QString peers = folder + QStringLiteral("/.vok/peers");
    int files = 0;

    Studio() {
        for (int peer = 0; peer < kPeers; ++peer) {
            const QString id =
                QStringLiteral("%1-0000-4000-8000-000000000000").arg(peer, 8, 10, QLatin1Char('0'));
            const QString own = peers + u'/' + id;
            QDir().mkpath(own);
            QList<SharedProject> buckets[SharedFolderSync::shardCount];
            LegacyCatalog legacy{1, id, QStringLiteral("Mac %1").arg(peer), kNow, {}};
            // Deals the projects out like cards: peer 3 gets 3, 103, 203 and so on to 4903. Each
            // project belongs to exactly one peer.
            for (int i = peer; i < kProjects; i += kPeers) {
                Project p;
                p.serial = QStringLiteral("24.%1").arg(i, 4, 10, QLatin1Char('0'));
                p.name = QStringLiteral("Project %1").arg(i);
                p.clientName = QStringLiteral("Client %1").arg(i % 40);
                p.createdAt = kNow - 200 * 86400.0;
                p.updatedAt = kNow - 10 * 86400.0;
                const SharedProject shared(p);
                // The bucket comes from the sync's own shardIndex, so a project lies in the shard
                // file where the sync itself would put it.
                buckets[SharedFolderSync::shardIndex(shared.number)] << shared;
                legacy.projects << shared;
            }
            // Every bucket gets a file, so each computer shows 64 of them.
            for (int shard = 0; shard < SharedFolderSync::shardCount; ++shard) {
                SharedFolderSync::sortByNumber(buckets[shard]);
                put(own + u'/' + SharedFolderSync::shardFileName(shard),
                    CatalogShard{1, id, shard, buckets[shard]}.encoded());
            }
            SharedFolderSync::sortByNumber(legacy.projects);
            // The same projects once more in a single file, which lies beside the peer's folder
            // and not in it.
            put(peers + u'/' + id + QStringLiteral(".json"), legacy.encoded());
            put(own + QStringLiteral("/meta.json"),
                PeerMeta{1, id, legacy.machineName, kNow, 50, 64}.encoded());
            files += SharedFolderSync::shardCount + 2;
        }
    }

    // Made on the first call, which the benchmarks do before their loops. The tree is shared, so
    // what one benchmark's passes write there is still present for the next.
    static Studio& shared() {
        static Studio studio;
        return studio;
    }
};

// One computer of the studio with its own store.
struct Computer {
    std::shared_ptr<EntryStore> store;
    std::unique_ptr<SharedFolderSync> sync;

    Computer(const Studio& studio, const QString& storeName) {
        // Beside the Studio folder and not inside it, so the databases are not part of the tree
        // being synced or counted.
        const QString path = studio.temp.path() + u'/' + storeName;
        // The benchmark function can be called more than once with the same name. SQLite's -wal
        // and -shm files must go along with the database, so the store starts out empty.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        store = std::make_shared<EntryStore>(path);
        sync = std::make_unique<SharedFolderSync>(store, studio.folder, kOwnId,
                                                  QStringLiteral("Bench Mac"));
    }
};

// Called after the loop, so the counters describe the last pass only.
void setCounters(benchmark::State& state, const SharedFolderSync::Summary& s) {
    state.counters["shardsRead"] = s.shardsRead;
    state.counters["shardsUnchanged"] = s.shardsUnchanged;
    state.counters["shardsWritten"] = s.shardsWritten;
    state.counters["projectsReceived"] = s.projectsReceived;
    state.counters["peersSeen"] = s.peersSeen;
}

void BM_FirstPass(benchmark::State& state) {
    Studio& studio = Studio::shared();
    const ScopedClock clock(kNow);
    SharedFolderSync::Summary summary;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration needs a new, empty store: a second pass on the same one would be a quiet
        // pass. Opening and closing it happen with the timer stopped.
        auto computer =
            std::make_unique<Computer>(studio, QStringLiteral("first-%1.sqlite3").arg(round++));
        state.ResumeTiming();
        summary = computer->sync->sync(false);
        state.PauseTiming();
        computer.reset();
        state.ResumeTiming();
    }
    setCounters(state, summary);
}
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_QuietPass(benchmark::State& state) {
    Studio& studio = Studio::shared();
    const ScopedClock clock(kNow);
    Computer computer(studio, QStringLiteral("quiet.sqlite3"));
    // This untimed pass takes in the whole folder, so the passes in the loop find nothing new.
    computer.sync->sync(false);
    SharedFolderSync::Summary summary;
    for (auto _ : state)
        summary = computer.sync->sync(false);
    setCounters(state, summary);
}
BENCHMARK(BM_QuietPass)->Unit(benchmark::kMillisecond);

// The floor a quiet pass is measured against: list every folder and stat every entry.
void statTree(const QByteArray& folder, int depth, int& count) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        // Skips only "." and "..", which would lead back to this folder or up out of it. Other
        // names starting with a dot are counted.
        if (item->d_name[0] == '.' &&
            (item->d_name[1] == 0 || (item->d_name[1] == '.' && item->d_name[2] == 0)))
            continue;
        struct stat info {};
        const QByteArray path = folder + '/' + item->d_name;
        if (::lstat(path.constData(), &info) == 0) {
            ++count;
            // Goes down one level only, which is as deep as the tree gets: the peers folder, then
            // each computer's own folder.
            if (S_ISDIR(info.st_mode) && depth == 0)
                statTree(path, 1, count);
        }
    }
    ::closedir(dir);
}

void BM_BareStatOfTheTree(benchmark::State& state) {
    Studio& studio = Studio::shared();
    const QByteArray peers = QFile::encodeName(studio.peers);
    int count = 0;
    for (auto _ : state) {
        count = 0;
        statTree(peers, 0, count);
        benchmark::DoNotOptimize(count);
    }
    // The generated tree has 6,700 entries: for each of the 100 computers a folder, a JSON file
    // beside it, and 65 files inside. Whatever earlier passes wrote there comes on top.
    state.counters["entries"] = count;
}
BENCHMARK(BM_BareStatOfTheTree)->Unit(benchmark::kMillisecond);

void BM_PublishOneChangedProject(benchmark::State& state) {
    Studio& studio = Studio::shared();
    const ScopedClock clock(kNow);
    Computer computer(studio, QStringLiteral("publish.sqlite3"));
    // Needed for more than warming up: it brings project 24.0042 from peer 42 into the empty
    // store, and the loop dereferences that lookup unchecked.
    computer.sync->sync(false);
    SharedFolderSync::Summary summary;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Project changed = *computer.store->project(QStringLiteral("24.0042"));
        // A new name and a later time on each round make every pass see a real change. `updatedAt`
        // starts above kNow, so it is newer than the generated copy, dated ten days before.
        changed.name = QStringLiteral("Renamed %1").arg(++round);
        changed.updatedAt = kNow + round;
        computer.store->addManualProject(changed);
        state.ResumeTiming();
        summary = computer.sync->sync(false);
    }
    setCounters(state, summary);
}
BENCHMARK(BM_PublishOneChangedProject)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

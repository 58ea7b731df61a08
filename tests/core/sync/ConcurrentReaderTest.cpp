#include "SyncPassSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
#include <new>
#include <sys/mman.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

// Reads every visible record file under the peers folder once; counts whole and broken ones.
void parseEverything(const QByteArray& folder, int depth, long& whole, long& broken) {
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name.startsWith('.'))
            continue;
        const QByteArray path = folder + '/' + name;
        if (item->d_type == DT_DIR) {
            if (depth == 0)
                parseEverything(path, 1, whole, broken);
            continue;
        }
        if (!name.endsWith(".json"))
            continue;
        QFile file(QString::fromUtf8(path));
        if (!file.open(QIODevice::ReadOnly))
            continue; // removed in between: not a partial read
        QJsonParseError error{};
        QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error == QJsonParseError::NoError)
            ++whole;
        else
            ++broken;
    }
    ::closedir(dir);
}

TEST(ConcurrentReaderTest, AReaderNeverSeesAPartialFileWhileTwoComputersPublish) {
    QTemporaryDir temp;
    const QString studio = temp.path() + QStringLiteral("/Studio");
    QDir().mkpath(studio);
    Computer a(temp.path(), studio, QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"),
               QStringLiteral("Anna's Mac"));
    Computer b(temp.path(), studio, QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"),
               QStringLiteral("Ben's Mac"));
    QList<Project> seedA, seedB;
    for (int i = 0; i < 200; ++i) {
        seedA << project({.serial = QStringLiteral("A-%1").arg(i), .name = QStringLiteral("P")});
        seedB << project({.serial = QStringLiteral("B-%1").arg(i), .name = QStringLiteral("P")});
    }
    a.store->mergeProjects(seedA);
    b.store->mergeProjects(seedB);
    a.sync->sync(false);
    b.sync->sync(false);

    const QByteArray peers = QFile::encodeName(a.sync->peersDirectory());
    const QByteArray done = QFile::encodeName(temp.path() + QStringLiteral("/done"));
    // The reader's passes over the folder, counted in memory its process shares: the writers
    // start once it has read the folder, and publish until it has read it again three times
    // meanwhile, however late a busy machine lets it run.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    const auto unmap = qScopeGuard([shared] { ::munmap(shared, sizeof(std::atomic<long>)); });
    auto* passes = new (shared) std::atomic<long>(0);
    static_assert(std::atomic<long>::is_always_lock_free);
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Reads until the writers are done (at most 60 s, should the parent die).
        long whole = 0, broken = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        do {
            parseEverything(peers, 0, whole, broken);
            ++*passes;
        } while (::access(done.constData(), F_OK) != 0 && std::chrono::steady_clock::now() < end);
        ::_exit(broken > 0 ? 1 : whole == 0 ? 2 : 0);
    }
    auto readerDone = qScopeGuard([&] {
        writeFile(QFile::decodeName(done), "done");
        ::waitpid(reader, nullptr, 0);
    });
    const auto readerPasses = [&](long atLeast) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (*passes < atLeast && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return *passes >= atLeast;
    };
    ASSERT_TRUE(readerPasses(1)) << "the reader never read the folder";
    const long before = *passes;

    // Each computer publishes for about a second, at least three times, and until the reader
    // has read the folder three more times.
    const auto publish = [&](Computer* mac, const QString& prefix) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int round = 0; round < 3 || std::chrono::steady_clock::now() < end ||
                            (*passes < before + 3 && std::chrono::steady_clock::now() < bound);
             ++round) {
            // Renaming projects of several buckets keeps shard files, the older single file
            // and the meta file being replaced.
            QList<Project> renamed;
            for (int i = round % 7; i < 200; i += 7)
                renamed << project({.serial = prefix + QString::number(i),
                                    .name = QStringLiteral("Round %1").arg(round),
                                    .updatedAt = kNow + round,
                                    .createdAt = kNow - 100 * kDay});
            mac->store->mergeProjects(renamed);
            mac->sync->sync(false);
        }
    };
    std::thread first(publish, &a, QStringLiteral("A-"));
    std::thread second(publish, &b, QStringLiteral("B-"));
    first.join();
    second.join();
    EXPECT_GE(*passes, before + 3) << "the reader did not read while the computers published";
    writeFile(QFile::decodeName(done), "done");
    int status = 0;
    ::waitpid(reader, &status, 0);
    readerDone.dismiss();

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a partial file was seen, 2: nothing was read";
}

} // namespace

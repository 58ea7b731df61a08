/*
 * Lets two computers publish into one studio folder while a separate process keeps parsing the
 * JSON files there. Both stores are filled and synced once, so the reader has files from the
 * start, then the child is forked and two threads begin replacing them. The child's exit code
 * carries the verdict: it ends the run, after which the threads are stopped and joined.
 */
#include "SyncPassSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <gtest/gtest.h>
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
        // Skips "." and "..", which would otherwise lead the recursion back here or upwards, along
        // with hidden names.
        if (name.startsWith('.'))
            continue;
        const QByteArray path = folder + '/' + name;
        if (item->d_type == DT_DIR) {
            // Goes one folder level down and no further.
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
        // An empty file is a parse error as well, so it counts as broken.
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
        seedA << project(QStringLiteral("A-%1").arg(i), QStringLiteral("P"));
        seedB << project(QStringLiteral("B-%1").arg(i), QStringLiteral("P"));
    }
    a.store->mergeProjects(seedA);
    b.store->mergeProjects(seedB);
    a.sync->sync(false);
    b.sync->sync(false);

    const QByteArray peers = QFile::encodeName(a.sync->peersDirectory());
    // Forked before the publishing threads start, because a child gets only the calling thread and
    // any lock held by another would stay locked in it.
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // The child has to leave through _exit: returning from the test would destroy its copy of
        // temp and delete the folder the parent is still using.
        long whole = 0, broken = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
        while (std::chrono::steady_clock::now() < end)
            parseEverything(peers, 0, whole, broken);
        ::_exit(broken > 0 ? 1 : whole == 0 ? 2 : 0);
    }

    std::atomic<bool> stop = false;
    std::atomic<int> passes = 0;
    const auto publish = [&](Computer* mac, const QString& prefix) {
        for (int round = 0; !stop; ++round) {
            // Renaming projects of several buckets keeps shard files, the older single file
            // and the meta file being replaced.
            QList<Project> renamed;
            // Every seventh project, beginning one further on each round, so seven rounds touch
            // all 200.
            for (int i = round % 7; i < 200; i += 7)
                renamed << project(prefix + QString::number(i),
                                   QStringLiteral("Round %1").arg(round), kNow - 100 * kDay,
                                   kNow + round);
            mac->store->mergeProjects(renamed);
            mac->sync->sync(false);
            ++passes;
        }
    };
    std::thread first(publish, &a, QStringLiteral("A-"));
    std::thread second(publish, &b, QStringLiteral("B-"));
    // Blocks until the reader's 1200 milliseconds are over, which also sets how long the threads
    // publish.
    int status = 0;
    ::waitpid(reader, &status, 0);
    stop = true;
    first.join();
    second.join();

    // Checked only after both joins, since returning with a joinable thread would terminate the
    // program.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a partial file was seen, 2: nothing was read";
    // Shows that files really were being replaced, not just read while idle.
    EXPECT_GT(passes.load(), 4);
}

} // namespace

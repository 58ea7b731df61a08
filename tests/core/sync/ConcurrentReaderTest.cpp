#include "SyncPassSupport.h"

#include <QJsonDocument>
#include <QJsonParseError>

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
    const pid_t reader = ::fork();
    ASSERT_GE(reader, 0);
    if (reader == 0) {
        // Reads until the writers are done (at most 30 s, should the parent die).
        long whole = 0, broken = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (::access(done.constData(), F_OK) != 0 && std::chrono::steady_clock::now() < end)
            parseEverything(peers, 0, whole, broken);
        ::_exit(broken > 0 ? 1 : whole == 0 ? 2 : 0);
    }

    // Each computer publishes for about a second, and at least three times.
    const auto publish = [&](Computer* mac, const QString& prefix) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        for (int round = 0; round < 3 || std::chrono::steady_clock::now() < end; ++round) {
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
    writeFile(QFile::decodeName(done), "done");
    int status = 0;
    ::waitpid(reader, &status, 0);

    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a partial file was seen, 2: nothing was read";
}

} // namespace

/*
 * Checks that the clean-up and writing steps of a shared folder sync never reach through a link
 * planted where one of the studio's folders was, and that they delete files by their exact name
 * bytes. Each case builds its own studio with stale and leftover entries in it, and the link tests
 * then put a link to a copy of a folder in that folder's place. They run a step and compare
 * snapshots of the copy taken before and after it. The swap happens either before the step starts
 * or in the middle of it, through a callback.
 */
#include "SyncPassSupport.h"

#include "sync/StudioFiles.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

using namespace vok;
using namespace vok::syncpasstest;

namespace {

const QString kIdA = QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001");
const QString kLeftover = QStringLiteral(".shard-00.json.1A2B3C4D.tmp");

// Every entry below the folder with the bytes of the files, links not followed.
QStringList snapshot(const QString& root) {
    // Each entry becomes a line such as "/STALE.json: {}", relative to the root. Only the first 24
    // bytes of a file are kept, so a change further in goes unnoticed.
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        found << path.mid(root.size()) + QStringLiteral(": ") +
                     (it.fileInfo().isFile() ? QString::fromUtf8(readFile(path).left(24))
                                             : QStringLiteral("folder"));
    }
    // The iterator promises no order, so two snapshots of the same tree are comparable only once
    // sorted.
    found.sort();
    return found;
}

// Puts a copy of the folder's tree outside the studio folder, moves the folder itself aside
// and plants a link to the copy in its place.
void swapForLinkToCopy(const QString& folder, const QString& outside) {
    namespace fs = std::filesystem;
    fs::copy(QFile::encodeName(folder).toStdString(), QFile::encodeName(outside).toStdString(),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // The rename has to come first, because a link cannot be made under a name still in use. The
    // original stays beside the link with "-moved" added to its name.
    if (::rename(QFile::encodeName(folder).constData(),
                 QFile::encodeName(folder + QStringLiteral("-moved")).constData()) != 0 ||
        !QFile::link(outside, folder))
        throw std::runtime_error("cannot swap the folder");
}

bool existsRaw(const QByteArray& path) {
    struct stat info {};
    // lstat looks at the entry itself, so a link whose target is missing still counts as existing.
    return ::lstat(path.constData(), &info) == 0;
}

// Takes raw bytes because a name that is not valid UTF-8 would not survive the trip through
// QString.
void touchRaw(const QByteArray& path, std::optional<Instant> modified = std::nullopt) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, "{}", 2) != 2)
        throw std::runtime_error("cannot write test file");
    ::close(fd);
    // The date is set after the write, which would otherwise renew it.
    if (modified) {
        const struct timespec times[2] = {{time_t(*modified), 0}, {time_t(*modified), 0}};
        ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW);
    }
}

class StudioFolderLinksTest : public testing::Test {
protected:
    ScopedClock clock{kNow};
    QTemporaryDir temp;
    // Numbers the case folders inside the one temporary folder, so that studios built in the same
    // test do not share files.
    int rows = 0;

    // A studio folder of its own for each case, this computer's folder made by one pass, with
    // stale entries of other computers and leftovers of interrupted writes.
    struct Studio {
        QString root;
        // Only a path at first: nothing exists there until swapForLinkToCopy fills it.
        QString outside;
        Computer computer;
    };
    Studio studioWithLeftovers() {
        const QString base = temp.path() + QStringLiteral("/case%1").arg(rows++);
        const QString root = base + QStringLiteral("/Studio");
        QDir().mkpath(root);
        QDir().mkpath(base + QStringLiteral("/data"));
        Studio studio{root, base + QStringLiteral("/outside"),
                      Computer(base + QStringLiteral("/data"), root, kIdA,
                               QStringLiteral("Anna's computer"))};
        studio.computer.sync->sync(false);
        const QString peers = studio.computer.sync->peersDirectory();
        writeFile(peers + QStringLiteral("/STALE.json"), "{}");
        writeFile(peers + QStringLiteral("/OLD/sub/shard-00.json"), "{}");
        writeFile(peers + QStringLiteral("/.PEER.json.1A2B3C4D.tmp"), "x");
        writeFile(studio.computer.folder() + u'/' + kLeftover, "x");
        // Dated last, since creating entries inside OLD renews its modification time. 400 days are
        // counted back from kNow, the instant the clock is given.
        for (const char* stale : {"/STALE.json", "/OLD"})
            setModifiedNoFollow(peers + QLatin1String(stale), kNow - 400 * kDay);
        return studio;
    }
};

} // namespace

TEST_F(StudioFolderLinksTest, EveryStepRefusesALinkInPlaceOfTheDataOrPeersFolder) {
    const struct {
        const char* name;
        std::function<void(SharedFolderSync&)> run;
    } steps[] = {
        {"tidy", [](SharedFolderSync& sync) { sync.tidyOwnDirectory(); }},
        {"prune", [](SharedFolderSync& sync) { sync.pruneStalePeers(); }},
        {"meta", [](SharedFolderSync& sync) { sync.writeMetaIfNeeded(3, true); }},
        {"pass", [](SharedFolderSync& sync) { sync.sync(true); }},
    };
    for (const auto& step : steps) {
        for (const QString& linked : {QStringLiteral("/.vok"), QStringLiteral("/.vok/peers")}) {
            // A fresh studio for each of the eight pairs of step and link, as the swap and the
            // step both alter the tree.
            Studio studio = studioWithLeftovers();
            swapForLinkToCopy(studio.root + linked, studio.outside);
            const auto before = snapshot(studio.outside);
            // A step may give up with an Error or return normally; either passes as long as the
            // copy is untouched.
            try {
                step.run(*studio.computer.sync);
            } catch (const Error&) {
            }
            EXPECT_EQ(snapshot(studio.outside), before) << step.name << ' ' << qPrintable(linked);
        }
    }
}

TEST_F(StudioFolderLinksTest, AFolderSwappedForALinkAfterListingLosesNothingOutside) {
    const struct {
        const char* step;
        const char* swapped; // below the studio folder; %1 is this computer's id
    } cases[] = {
        {"prune", ".vok"}, {"prune", ".vok/peers"}, {"prune", ".vok/peers/OLD/sub"},
        {"tidy", ".vok"},  {"tidy", ".vok/peers"},  {"tidy", ".vok/peers/%1"},
    };
    for (const auto& c : cases) {
        Studio studio = studioWithLeftovers();
        const QString swapped = studio.root + u'/' + QString::fromLatin1(c.swapped).arg(kIdA);
        QStringList before;
        bool done = false;
        // The callback runs while the step is under way, after it has listed a folder, so the swap
        // falls between the listing and what the step does with it. Only the first call swaps: a
        // second would find the copy and the link already there.
        const StudioFiles::AfterListing probe([&](int) {
            if (std::exchange(done, true))
                return;
            swapForLinkToCopy(swapped, studio.outside);
            // The rename aside touched the stale folder; it is stale all the same.
            setModifiedNoFollow(studio.computer.sync->peersDirectory() + QStringLiteral("/OLD"),
                                kNow - 400 * kDay);
            // Taken here because the copy exists only after the swap, and before the step carries
            // on.
            before = snapshot(studio.outside);
        });
        if (QLatin1String(c.step) == QLatin1String("prune"))
            studio.computer.sync->pruneStalePeers();
        else
            studio.computer.sync->tidyOwnDirectory();
        // Without this, a step that never reached the callback would pass with no swap made.
        ASSERT_TRUE(done);
        // Two empty snapshots would compare equal and prove nothing.
        EXPECT_FALSE(before.isEmpty()) << c.step << ' ' << c.swapped;
        EXPECT_EQ(snapshot(studio.outside), before) << c.step << ' ' << c.swapped;
    }
}

TEST_F(StudioFolderLinksTest, NamesThatAreNotUtf8AreRemovedByTheirOwnBytes) {
    Studio studio = studioWithLeftovers();
    const QByteArray peers = QFile::encodeName(studio.computer.sync->peersDirectory());
    const QByteArray own = QFile::encodeName(studio.computer.folder());
    // A stale name with a stray byte, beside a live one that decodes to the same text.
    const QByteArray stale = peers + "/PEER\xff.json";
    // These three bytes are U+FFFD, the character a decoder puts in place of the stray \xff.
    // Removing the stale file by its decoded name would therefore hit this live one.
    const QByteArray live = peers + "/PEER\xef\xbf\xbd.json";
    touchRaw(stale, kNow - 400 * kDay);
    touchRaw(live);
    const QByteArray leftover = own + "/.meta.json\xfe.1A2B3C4D.tmp";
    touchRaw(leftover);

    // Matches the three entries dated 400 days back: STALE.json, OLD and the name with the stray
    // byte. OLD counts once, whatever it holds.
    EXPECT_EQ(studio.computer.sync->pruneStalePeers(), 3);
    EXPECT_FALSE(existsRaw(stale));
    EXPECT_TRUE(existsRaw(live));

    studio.computer.sync->tidyOwnDirectory();
    EXPECT_FALSE(existsRaw(leftover));
    // Both leftovers are gone, the plain one from the setup and the one with the stray byte, while
    // the real meta.json stays.
    EXPECT_EQ(entries(studio.computer.folder()), QStringList{"meta.json"});
}

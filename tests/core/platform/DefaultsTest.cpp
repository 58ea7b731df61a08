/*
 * Exercises a typed key-value store that can live in memory or in a JSON file. The early tests
 * cover how values keep their kind, survive reopening and are read back from damaged content. The
 * fixture then covers a path that can't be read for a while: changes collect in memory, writes are
 * refused, and once reading works again the next change merges everything with the file.
 */
#include "platform/Defaults.h"
#include "common/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {
namespace {

TEST(Defaults, keepsEveryKindApart) {
    Defaults d;
    d.setString(QStringLiteral("text"), QStringLiteral("25"));
    d.setInteger(QStringLiteral("integer"), 25);
    d.setBool(QStringLiteral("bool"), true);
    d.setData(QStringLiteral("data"), QByteArray("25"));

    EXPECT_EQ(d.string(QStringLiteral("text")), u"25");
    // The text "25" must not be parsed on request: a getter answers for the kind that was stored,
    // not for what the value could be converted to.
    EXPECT_FALSE(d.integer(QStringLiteral("text")).has_value());
    EXPECT_EQ(d.integer(QStringLiteral("integer")), 25);
    EXPECT_FALSE(d.string(QStringLiteral("integer")).has_value());
    EXPECT_FALSE(d.boolean(QStringLiteral("integer")).has_value());
    EXPECT_EQ(d.boolean(QStringLiteral("bool")), true);
    EXPECT_FALSE(d.integer(QStringLiteral("bool")).has_value());
    EXPECT_EQ(d.data(QStringLiteral("data")), QByteArray("25"));
    EXPECT_FALSE(d.string(QStringLiteral("data")).has_value());
    EXPECT_FALSE(d.object(QStringLiteral("missing")).has_value());
}

TEST(Defaults, readsADoubleAsAnIntegerOnlyWhenExact) {
    Defaults d;
    struct Case {
        double stored;
        std::optional<qint64> read;
    };
    // A fraction, an infinity or NaN has no exact integer. 1e19 is whole but lies above the
    // largest qint64, about 9.22e18, so it must read as absent instead of overflowing in the cast.
    for (const Case c :
         {Case{25.0, 25}, Case{-3.0, -3}, Case{25.5, std::nullopt},
          Case{std::numeric_limits<double>::infinity(), std::nullopt},
          Case{std::numeric_limits<double>::quiet_NaN(), std::nullopt}, Case{1e19, std::nullopt}}) {
        SCOPED_TRACE(c.stored);
        d.setDouble(QStringLiteral("n"), c.stored);
        EXPECT_EQ(d.integer(QStringLiteral("n")), c.read);
    }
}

TEST(Defaults, everyChangeReachesTheFileAndSurvivesReopening) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Vok/settings.json"));
    {
        Defaults d(path);
        // A double can't hold this value: 2^63 - 1 would round to 2^63. It comes back intact only
        // if the file doesn't pass it through a floating-point JSON number.
        d.setInteger(QStringLiteral("big"), std::numeric_limits<qint64>::max());
        d.setDouble(QStringLiteral("half"), 0.1);
        d.setString(QStringLiteral("text"), QStringLiteral("Straße \"quoted\"\n"));
        d.setBool(QStringLiteral("off"), false);
        // The explicit length is needed because the first byte is zero; without it the array would
        // end up empty. The 0xff byte also isn't valid UTF-8, so the bytes can't be stored as
        // plain text.
        d.setData(QStringLiteral("bytes"), QByteArray("\x00\xff{}", 4));
        d.setString(QStringLiteral("gone"), QStringLiteral("x"));
        d.remove(QStringLiteral("gone"));
        // Checked while the store is still alive, so the write can't be left to its destructor.
        EXPECT_TRUE(QFile::exists(path)); // written at once, folder made
    }
    Defaults again(path);
    EXPECT_EQ(again.integer(QStringLiteral("big")), std::numeric_limits<qint64>::max());
    EXPECT_EQ(again.number(QStringLiteral("half")), 0.1);
    EXPECT_EQ(again.string(QStringLiteral("text")), u"Straße \"quoted\"\n");
    EXPECT_EQ(again.boolean(QStringLiteral("off")), false);
    EXPECT_EQ(again.data(QStringLiteral("bytes")), QByteArray("\x00\xff{}", 4));
    EXPECT_FALSE(again.contains(QStringLiteral("gone")));
    // Six keys were set and one removed again, which leaves five.
    EXPECT_EQ(again.keys().size(), 5);
}

TEST(Defaults, aDamagedFileOrEntryReadsAsAbsent) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only "ok" is well formed. The others have trailing characters after the digits, an array in
    // place of an object, and two kinds in one entry. Each is dropped by itself, without taking
    // its neighbours along.
    file.write(
        R"({"ok":{"integer":"7"},"bad":{"integer":"7x"},"odd":[1],"two":{"bool":true,"text":"x"}})");
    file.close();
    Defaults d(path);
    EXPECT_EQ(d.integer(QStringLiteral("ok")), 7);
    EXPECT_EQ(d.keys(), QStringList{QStringLiteral("ok")});

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{not json");
    file.close();
    Defaults damaged(path);
    EXPECT_TRUE(damaged.keys().isEmpty());
    // A file that isn't JSON at all leaves the store empty but still writable. After this change
    // the old bytes must be found under the ".damaged" name and the new value under the original
    // path.
    damaged.setBool(QStringLiteral("setup.completed"), true);
    QFile aside(path + QStringLiteral(".damaged"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly)); // kept for the user, not overwritten
    EXPECT_EQ(aside.readAll(), QByteArray("{not json"));
    EXPECT_EQ(Defaults(path).boolean(QStringLiteral("setup.completed")), true);
}

// A settings file holding two entries that, one way or another, cannot be read for a while.
class UnreadableSettingsFile : public ::testing::Test {
protected:
    static constexpr const char* kOriginal =
        R"({"kept":{"text":"mine"},"dropped":{"integer":"1"}})";

    // The opener reads failWith on each call, so a test can end the failure while the store lives
    // on. Setting errno and returning -1 mimics a failing open(). The lambda captures the fixture,
    // which must therefore outlive the store.
    std::unique_ptr<Defaults> openStore() {
        return std::make_unique<Defaults>(path, [this](const char* file, int flags) {
            if (failWith != 0) {
                errno = failWith;
                return -1;
            }
            return ::open(file, flags);
        });
    }

    // While the file cannot be read, changes live in memory and every write is refused.
    void changeWhileUnreadable(Defaults& d) {
        // Expected before any change is made: opening the store already has to record that reading
        // failed.
        EXPECT_FALSE(d.writeError().isEmpty());
        EXPECT_FALSE(d.setBool(QStringLiteral("added"), true));
        EXPECT_FALSE(d.remove(QStringLiteral("dropped")));
        EXPECT_TRUE(d.writeError().contains(path)) << d.writeError().toStdString();
        EXPECT_EQ(d.boolean(QStringLiteral("added")), true);
        // Neither "kept" nor "dropped" shows up, because the file's content is still unknown. The
        // removal of "dropped" must be remembered all the same, to be applied later.
        EXPECT_EQ(d.keys(), QStringList{QStringLiteral("added")});
        // Unreadable is not the same as damaged: nothing is known to be wrong with the content, so
        // it must not be moved aside.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral(".damaged")));
    }

    // Once the file reads again, the next change is written over what it holds.
    void expectChangesLaidOverTheFile(Defaults& d) {
        EXPECT_TRUE(d.setInteger(QStringLiteral("later"), 2));
        EXPECT_EQ(d.writeError(), QString());
        const Defaults again(path);
        // The file's "kept" and "dropped", plus "added", minus "dropped", plus "later", leaves
        // these three. Writing memory alone would lose "kept", and forgetting the removal would
        // bring "dropped" back.
        EXPECT_EQ(again.keys(), (QStringList{QStringLiteral("added"), QStringLiteral("kept"),
                                             QStringLiteral("later")}));
        EXPECT_EQ(again.string(QStringLiteral("kept")), u"mine");
        EXPECT_EQ(again.boolean(QStringLiteral("added")), true);
        EXPECT_EQ(d.keys(), again.keys());
    }

    // Must stay above path, whose initialiser uses it; members are initialised in the order they
    // are declared.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    int failWith = 0;
};

TEST_F(UnreadableSettingsFile, aFolderInItsPlaceIsLeftAlone) {
    // The file inside turns path into a folder. failWith stays 0, so the failure comes from the
    // real file system.
    testfiles::writeFile(path + QStringLiteral("/inside"), "x");
    const auto d = openStore();
    changeWhileUnreadable(*d);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(testfiles::readFile(path + QStringLiteral("/inside")), QByteArray("x"));

    ASSERT_TRUE(QDir(path).removeRecursively());
    testfiles::writeFile(path, kOriginal);
    expectChangesLaidOverTheFile(*d);
}

TEST_F(UnreadableSettingsFile, aNamedPipeInItsPlaceNeitherHangsNorIsReplaced) {
    // A blocking open of a pipe for reading waits until a writer appears. None ever does here, so
    // such an open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    const auto d = openStore();
    changeWhileUnreadable(*d);
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // The pipe has to go first, since writing to it would wait for a reader.
    ASSERT_TRUE(QFile::remove(path));
    testfiles::writeFile(path, kOriginal);
    expectChangesLaidOverTheFile(*d);
}

TEST_F(UnreadableSettingsFile, aFileThatFailsToOpenIsNeverReplaced) {
    for (const int error : {EACCES, EMFILE, EIO}) {
        SCOPED_TRACE(error);
        // Each round needs the original content back, because the one before ended by writing the
        // merged entries.
        testfiles::writeFile(path, kOriginal);
        failWith = error;
        const auto d = openStore();
        changeWhileUnreadable(*d);
        EXPECT_EQ(testfiles::readFile(path), QByteArray(kOriginal));

        failWith = 0;
        expectChangesLaidOverTheFile(*d);
    }
}

} // namespace
} // namespace vok

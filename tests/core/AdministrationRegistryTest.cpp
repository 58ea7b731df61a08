/*
 * Checks how the list of administrations is read from, written to and cleaned out of the settings
 * store. The registry functions are static and get the store passed in, so the store is the only
 * state between calls. The fixture's store helper puts raw JSON under admin.list to try damaged
 * input, and list reads it back through the registry. The tests hold it to three rules: unusable
 * elements are dropped, an empty outcome gives the built-in administration, and an unchanged list
 * is not written again.
 */
#include "AdministrationRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vok {
namespace {

Administration admin(const QString& id, const QString& name, bool keepsLocal = false) {
    return Administration{id, name, Administration::Numbering::open(), keepsLocal};
}

// The fallback is expected with keepsLocal false, whereas a stored element with the id "default"
// reads back with it true.
const Administration kBuiltIn = admin(QStringLiteral("default"), QStringLiteral("Local"));

class AdministrationRegistryTest : public ::testing::Test {
protected:
    // Writes past saveAdministrations, so that JSON the registry would not produce itself can be
    // tried.
    void store(const QByteArray& json) { defaults.setData(QStringLiteral("admin.list"), json); }
    QList<Administration> list() const { return AdministrationRegistry::administrations(defaults); }

    Defaults defaults;
};

TEST_F(AdministrationRegistryTest, nothingUsableGivesTheBuiltInAdministration) {
    EXPECT_EQ(list(), QList<Administration>{kBuiltIn});
    // Four ways to have nothing: an empty list, no JSON at all, an object where a list belongs,
    // and a list in which no element is usable.
    for (const QByteArray& json :
         {QByteArray("[]"), QByteArray("not json"), QByteArray(R"({"id":"x"})"),
          QByteArray(R"([{"name":"no id"}, 7])")}) {
        SCOPED_TRACE(json.toStdString());
        store(json);
        EXPECT_EQ(list(), QList<Administration>{kBuiltIn});
    }
    // Stored as text instead of data: not the list.
    defaults.setString(QStringLiteral("admin.list"), QStringLiteral(R"([{"id":"a","name":"A"}])"));
    EXPECT_EQ(list(), QList<Administration>{kBuiltIn});
}

TEST_F(AdministrationRegistryTest, aDamagedElementIsSkippedAndTheOthersStay) {
    // "b" has no name, "c" has a numbering object that names no kind, and "junk" is not an object,
    // so of five elements "a" and "d" remain. Leaving numbering out altogether is fine and means
    // open, as "a" shows.
    store(R"([{"id":"a","name":"A"},{"id":"b"},{"id":"c","name":"C","numbering":{}},)"
          R"("junk",{"id":"d","name":"D","keepsLocal":true}])");
    EXPECT_EQ(list(),
              (QList<Administration>{admin(QStringLiteral("a"), QStringLiteral("A")),
                                     admin(QStringLiteral("d"), QStringLiteral("D"), true)}));
}

TEST_F(AdministrationRegistryTest, theDefaultAdministrationIsAlwaysLocal) {
    // The JSON does not say keepsLocal for "default", yet it reads back as true. Next to "x" the
    // name "My hours" becomes "Local", while "Thuis", alone in the list below, keeps its name.
    store(R"([{"id":"x","name":"X"},{"id":"default","name":"My hours"}])");
    EXPECT_EQ(list(), (QList<Administration>{
                          admin(QStringLiteral("x"), QStringLiteral("X")),
                          admin(QStringLiteral("default"), QStringLiteral("Local"), true)}));
    store(R"([{"id":"default","name":"Thuis"}])");
    EXPECT_EQ(list(), (QList<Administration>{
                          admin(QStringLiteral("default"), QStringLiteral("Thuis"), true)}));
    EXPECT_TRUE(AdministrationRegistry::isLocalOnly(QStringLiteral("default"), defaults));
    // An id that is not in the list does not count as local-only.
    EXPECT_FALSE(AdministrationRegistry::isLocalOnly(QStringLiteral("unknown"), defaults));
}

TEST_F(AdministrationRegistryTest, savesCompactJsonInListOrderAndReadsItBack) {
    Administration numbered = admin(QStringLiteral("abc"), QStringLiteral("Studio/Team"));
    numbered.numbering = Administration::Numbering::automatic({QStringLiteral("P"), true, 3});
    const QList<Administration> saved{
        admin(QStringLiteral("default"), QStringLiteral("Local"), true), numbered};
    AdministrationRegistry::saveAdministrations(saved, defaults);

    // The list must be stored as data: the same JSON stored as text is ignored when reading.
    const QByteArray data = *defaults.data(QStringLiteral("admin.list"));
    EXPECT_FALSE(data.contains('\n'));
    // The match stops after the name, so it fixes the order of elements and of the first keys but
    // not how the numbering is written.
    EXPECT_TRUE(data.startsWith(R"([{"id":"default","name":"Local",)")) << data.toStdString();
    EXPECT_EQ(list(), saved);
}

// The settings file's identity: a write replaces the file, so it changes with every write.
ino_t settingsFileInode(const QString& path) {
    struct stat info {};
    // Returns 0 when the file cannot be examined, so callers must rule out 0 before they compare
    // two results.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

TEST(AdministrationRegistrySaving, TheSameListIsNotWrittenAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    Defaults defaults(path);
    const Administration local = admin(QStringLiteral("default"), QStringLiteral("Local"), true);
    const QList<Administration> list{local, admin(QStringLiteral("a"), QStringLiteral("A"))};
    AdministrationRegistry::saveAdministrations(list, defaults);
    const ino_t written = settingsFileInode(path);
    ASSERT_NE(written, ino_t(0));

    AdministrationRegistry::saveAdministrations(list, defaults);
    // The same inode means that the file was not replaced, so saving an equal list did not reach
    // the disk.
    EXPECT_EQ(settingsFileInode(path), written);

    const QList<Administration> renamed{local, admin(QStringLiteral("a"), QStringLiteral("B"))};
    AdministrationRegistry::saveAdministrations(renamed, defaults);
    // The replacement is made while the old file still exists, so the two cannot share an inode
    // number.
    EXPECT_NE(settingsFileInode(path), written);
    // Read through a new store on the same path, which shows that the change is on disk and not
    // just in the first store's memory.
    EXPECT_EQ(AdministrationRegistry::administrations(Defaults(path)), renamed);
}

TEST_F(AdministrationRegistryTest, theCurrentAdministrationFallsBackToTheFirst) {
    AdministrationRegistry::saveAdministrations({admin(QStringLiteral("a"), QStringLiteral("A")),
                                                 admin(QStringLiteral("b"), QStringLiteral("B"))},
                                                defaults);
    EXPECT_EQ(AdministrationRegistry::currentAdministration(defaults).id, u"a");
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("b"), defaults);
    EXPECT_EQ(AdministrationRegistry::currentAdministration(defaults).id, u"b");
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("gone"), defaults);
    // The unknown id is stored as given; the fallback to the first administration happens on
    // reading.
    EXPECT_EQ(defaults.string(QStringLiteral("admin.current")), u"gone");
    EXPECT_EQ(AdministrationRegistry::currentAdministration(defaults).id, u"a");

    // With no list stored the first administration is the built-in one, so "b" has nothing to
    // match.
    Defaults empty;
    AdministrationRegistry::setCurrentAdministration(QStringLiteral("b"), empty);
    EXPECT_EQ(AdministrationRegistry::currentAdministration(empty), kBuiltIn);
}

TEST_F(AdministrationRegistryTest, forgettingRemovesOnlyTheAdministrationsOwnKeys) {
    const QStringList bases{QStringLiteral("machine.name"),  QStringLiteral("share.folder"),
                            QStringLiteral("share.enabled"), QStringLiteral("share.autoUpload"),
                            QStringLiteral("machine.id"),    QStringLiteral("share.volumeAddress")};
    for (const QString& base : bases) {
        defaults.setString(base, QStringLiteral("kept"));
        defaults.setString(QStringLiteral("admin.abc.") + base, QStringLiteral("gone"));
        defaults.setString(QStringLiteral("admin.xyz.") + base, QStringLiteral("kept"));
    }
    defaults.setInteger(QStringLiteral("idle.minutes"), 3);

    AdministrationRegistry::forgetSettings(QStringLiteral("default"), defaults);
    // Six keys in each of three scopes plus idle.minutes make 6 × 3 + 1 = 19. Forgetting "default"
    // removes nothing, although the keys without a prefix are its own.
    EXPECT_EQ(defaults.keys().size(), 19);
    AdministrationRegistry::forgetSettings(QStringLiteral("abc"), defaults);
    // Forgetting "abc" takes its six keys: 19 - 6 = 13. The keys of "xyz", those without a prefix
    // and idle.minutes stay.
    EXPECT_EQ(defaults.keys().size(), 13);
    for (const QString& key : defaults.keys())
        EXPECT_FALSE(key.startsWith(u"admin.abc.")) << key.toStdString();
}

TEST_F(AdministrationRegistryTest, findsAnotherAdministrationUsingTheSameFolder) {
    AdministrationRegistry::saveAdministrations(
        {admin(QStringLiteral("default"), QStringLiteral("Local")),
         admin(QStringLiteral("a"), QStringLiteral("A")),
         admin(QStringLiteral("kept"), QStringLiteral("Kept"), true),
         admin(QStringLiteral("b"), QStringLiteral("B")),
         admin(QStringLiteral("root"), QStringLiteral("Root"))},
        defaults);
    defaults.setString(QStringLiteral("share.folder"), QStringLiteral("/mnt/studio"));
    defaults.setString(QStringLiteral("admin.kept.share.folder"), QStringLiteral("/mnt/studio"));
    defaults.setString(QStringLiteral("admin.a.share.folder"), QStringLiteral("/mnt/other"));
    defaults.setString(QStringLiteral("admin.b.share.folder"), QStringLiteral("/mnt/studio"));
    defaults.setString(QStringLiteral("admin.root.share.folder"), QStringLiteral("/"));

    // The path is tidied before comparing: blanks, the line break and the trailing slashes go,
    // which leaves /mnt/studio. "default" and "kept" have that folder too but are local-only and
    // passed over, and "a" is the one asking, so "b" is found.
    const auto found = AdministrationRegistry::administrationUsing(
        QStringLiteral("  /mnt/studio//\n"), QStringLiteral("a"), defaults);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->id, u"b");
    // An administration does not clash with itself, and the others that hold this folder are
    // local-only.
    EXPECT_FALSE(AdministrationRegistry::administrationUsing(QStringLiteral("/mnt/studio"),
                                                             QStringLiteral("b"), defaults)
                     .has_value());
    // The root folder is itself a slash, so dropping trailing slashes must not reduce it to an
    // empty path.
    EXPECT_EQ(AdministrationRegistry::administrationUsing(QStringLiteral("/"), QStringLiteral("a"),
                                                          defaults)
                  ->id,
              u"root");
    // A path of nothing but blanks is no folder and matches nobody.
    EXPECT_FALSE(AdministrationRegistry::administrationUsing(QStringLiteral(" \n"),
                                                             QStringLiteral("x"), defaults)
                     .has_value());
}

TEST_F(AdministrationRegistryTest, foldersThatDifferOnlyInCaseAreTwoFolders) {
    AdministrationRegistry::saveAdministrations({admin(QStringLiteral("a"), QStringLiteral("A")),
                                                 admin(QStringLiteral("b"), QStringLiteral("B"))},
                                                defaults);
    defaults.setString(QStringLiteral("admin.b.share.folder"), QStringLiteral("/mnt/Studio"));
    for (const char* folder : {"/mnt/studio", "/MNT/Studio", "/mnt/STUDIO/"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(AdministrationRegistry::administrationUsing(QString::fromLatin1(folder),
                                                                 QStringLiteral("a"), defaults)
                         .has_value());
    }
    // Blanks and a trailing slash around the right spelling still match, so the misses above come
    // from the letter case alone.
    EXPECT_EQ(AdministrationRegistry::administrationUsing(QStringLiteral(" /mnt/Studio/ "),
                                                          QStringLiteral("a"), defaults)
                  ->id,
              u"b");
}

} // namespace
} // namespace vok

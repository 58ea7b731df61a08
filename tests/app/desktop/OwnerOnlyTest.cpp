// What Vok keeps in its own folders (the books, their journals, the settings, the launch lock
// and what a launch leaves for the running Vok) is readable by its owner alone, whatever the
// umask; books and a hand-off folder an older Vok left wider are tightened.
#include "app/desktop/FileDrop.h"
#include "app/desktop/SingleInstance.h"
#include "app/model/AppModel.h"
#include "common/Printers.h"

#include "platform/DataFolder.h"
#include "store/SQLiteDatabase.h"

#include "app/desktop/InstanceLock.h"
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gmock/gmock.h>

#include <sys/stat.h>

using namespace vok;

namespace {

mode_t modeOf(const QString& path) {
    struct stat seen = {};
    return ::lstat(QFile::encodeName(path).constData(), &seen) == 0 ? seen.st_mode : 0;
}

// Every file and folder in `folder`, the folder itself first, with what others may do with it.
QStringList openToOthers(const QString& folder) {
    QStringList open;
    const auto look = [&open](const QString& path) {
        if ((modeOf(path) & 077) != 0)
            open.append(QStringLiteral("%1 %2").arg(modeOf(path) & 0777, 0, 8).arg(path));
    };
    look(folder);
    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        look(entries.next());
    return open;
}

TEST(OwnerOnlyTest, EverythingVokMakesInItsDataAndSettingsFoldersIsTheOwnersAlone) {
    const mode_t before = ::umask(022);
    const auto restore = qScopeGuard([before] { ::umask(before); });
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString data = home.filePath(QStringLiteral("share/Vok"));
    const QString config = home.filePath(QStringLiteral("config/Vok"));
    DataFolder::setOverride(data);
    const auto standardFolder = qScopeGuard([] { DataFolder::setOverride(QString()); });

    // Books an older Vok made readable by all, in a folder open to all.
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_EQ(::chmod(QFile::encodeName(data).constData(), 0755), 0);
    const QString older = data + QStringLiteral("/vok.sqlite3");
    {
        SQLiteDatabase books(older);
        books.run(QStringLiteral("PRAGMA journal_mode=WAL"));
        books.run(QStringLiteral("CREATE TABLE t (x)"));
        ASSERT_EQ(::chmod(QFile::encodeName(older).constData(), 0644), 0);
    }
    ASSERT_TRUE(QFile::exists(older));
    ASSERT_NE(modeOf(older) & 077, 0u);
    // And its hand-off folder, as open.
    const QString opening = data + QStringLiteral("/opening");
    ASSERT_TRUE(QDir().mkpath(opening));
    ASSERT_EQ(::chmod(QFile::encodeName(opening).constData(), 0755), 0);

    {
        InstanceLock lock(data + QStringLiteral("/vok.lock"));
        ASSERT_TRUE(takeInstanceLock(lock));
        ASSERT_FALSE(FileDrop::leave(opening, {QStringLiteral("/data/a.vok")}));
        FileDrop drop(opening);
        drop.watch();
        auto defaults = std::make_shared<Defaults>(config + QStringLiteral("/settings.json"));
        ASSERT_TRUE(defaults->setBool(QStringLiteral("setup.completed"), true));
        AppModel model(defaults, Desktop{});
        ASSERT_FALSE(model.startupError().has_value());
        // While open: the books, their journals, the lock and what a launch left.
        EXPECT_THAT(openToOthers(data), ::testing::IsEmpty());
        EXPECT_THAT(openToOthers(config), ::testing::IsEmpty());
        EXPECT_TRUE(QFile::exists(data + QStringLiteral("/vok.sqlite3-wal")));
    }
    EXPECT_THAT(openToOthers(data), ::testing::IsEmpty());
    EXPECT_THAT(openToOthers(config), ::testing::IsEmpty());
}

} // namespace

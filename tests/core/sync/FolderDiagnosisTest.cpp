/*
 * Checks which reason FolderDiagnosis::diagnose gives for a folder: fine, drive not connected,
 * folder missing or not writable. The first test answers its questions from a table of paths, so
 * the result depends only on the folder, the mount root and that table. The second passes no file
 * manager and works on real folders in a temporary directory.
 */
#include "SyncPassSupport.h"

#include "sync/FolderDiagnosis.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vok;

namespace {

// Answers from a table: path -> "dir", "dir-ro" or "file".
class TableFileManager : public FolderDiagnosis::FileManager {
public:
    QMap<QString, QString> items;
    bool fileExists(const QString& path, bool* isDirectory) const override {
        // A path that is not in the table gives cend(), so the end check has to come before the
        // entry is read. "dir" and "dir-ro" both count as directories by their common start.
        const auto it = items.constFind(path);
        *isDirectory = it != items.cend() && it->startsWith(QLatin1String("dir"));
        return it != items.cend();
    }
    // A path that is not in the table counts as writable here, so a missing folder can only be
    // told by fileExists.
    bool isWritable(const QString& path) const override {
        return items.value(path) != QLatin1String("dir-ro");
    }
};

TEST(FolderDiagnosisTest, TellsWhyAFolderCannotBeReached) {
    TableFileManager none;
    TableFileManager mounted;
    mounted.items = {{"/Volumes/NAS", "dir"},
                     {"/Volumes/NAS/Other", "dir"},
                     {"/Volumes/NAS/File", "file"},
                     {"/Volumes/NAS/Locked", "dir-ro"},
                     {"/home/sam/Studio", "dir"}};
    using D = FolderDiagnosis;
    // The root is matched by whole path parts: "/VolumesX/a" is not below "/Volumes", and
    // "/Volumes/" names no drive, so both are plain missing folders. ".." is resolved first, hence
    // "/Volumes/NAS/Gone" in the answer.
    const struct {
        const char* folder;
        const char* root;
        const TableFileManager* files;
        FolderDiagnosis expected;
    } cases[] = {
        {"/Volumes/NAS/Studio/Hours", "/Volumes", &none, D::driveNotConnected("NAS")},
        {"/Volumes/NAS", "/Volumes", &none, D::driveNotConnected("NAS")},
        {"/Volumes/NAS", "/Volumes/", &mounted, D::fine()},
        {"/Volumes/NAS/Studio", "/Volumes", &mounted, D::folderMissing("/Volumes/NAS/Studio")},
        {"/Volumes/NAS/File", "/Volumes", &mounted, D::folderMissing("/Volumes/NAS/File")},
        {"/Volumes/NAS/Locked", "/Volumes", &mounted, D::notWritable("/Volumes/NAS/Locked")},
        {"/Volumes/NAS/Studio/../Other", "/Volumes", &mounted, D::fine()},
        {"/Volumes/NAS/Studio/../Gone", "/Volumes", &mounted,
         D::folderMissing("/Volumes/NAS/Gone")},
        {"/VolumesX/a", "/Volumes", &none, D::folderMissing("/VolumesX/a")},
        {"/home/sam/Studio", "/Volumes", &mounted, D::fine()},
        {"/home/sam/Gone", "/Volumes", &none, D::folderMissing("/home/sam/Gone")},
        {"/Volumes/", "/Volumes", &none, D::folderMissing("/Volumes/")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(D::diagnose(QString::fromUtf8(c.folder), QString::fromUtf8(c.root), *c.files),
                  c.expected)
            << c.folder;
}

TEST(FolderDiagnosisTest, AsksTheRealFileSystemByDefault) {
    QTemporaryDir temp;
    const QString volumes = temp.path() + QStringLiteral("/media");
    QDir().mkpath(volumes + QStringLiteral("/NAS/Studio"));
    // Only NAS exists below this root, so the USB path is reported by its first part.
    EXPECT_EQ(FolderDiagnosis::diagnose(volumes + QStringLiteral("/NAS/Studio"), volumes),
              FolderDiagnosis::fine());
    EXPECT_EQ(FolderDiagnosis::diagnose(volumes + QStringLiteral("/USB/Studio"), volumes),
              FolderDiagnosis::driveNotConnected(QStringLiteral("USB")));
}

} // namespace

/*
 * Finds the reason a studio folder cannot be used by asking a file manager from the outside in:
 * first for the volume's folder below the volumes root, then for the folder itself, then for write
 * access. The first question that fails decides the answer, so a missing drive is reported ahead
 * of a missing folder.
 */
#include "sync/FolderDiagnosis.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace vok {

namespace {

class SystemFileManager : public FolderDiagnosis::FileManager {
public:
    bool fileExists(const QString& path, bool* isDirectory) const override {
        struct stat info {};
        // stat follows links, so a link to a folder counts as a folder and a dangling link as
        // nothing there.
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            *isDirectory = false;
            return false;
        }
        *isDirectory = S_ISDIR(info.st_mode);
        return true;
    }
    bool isWritable(const QString& path) const override {
        return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
    }
};

bool directoryExists(const FolderDiagnosis::FileManager& fileManager, const QString& path) {
    bool isDirectory = false;
    return fileManager.fileExists(path, &isDirectory) && isDirectory;
}

} // namespace

const FolderDiagnosis::FileManager& FolderDiagnosis::FileManager::standard() {
    static const SystemFileManager manager;
    return manager;
}

FolderDiagnosis FolderDiagnosis::diagnose(const QString& folder, const QString& volumesRoot,
                                          const FileManager& fileManager) {
    QString path = QDir::cleanPath(folder);
    if (folder.endsWith(u'/') && !path.endsWith(u'/'))
        path += u'/';
    const QString root = volumesRoot.endsWith(u'/') ? volumesRoot : volumesRoot + u'/';

    if (path.startsWith(root)) {
        const qsizetype slash = path.indexOf(u'/', root.size());
        // With root "/mnt/" and path "/mnt/nas/studio", slash is 8 and the volume is "nas".
        // Without a further slash, -1 takes the rest.
        const QString volume = path.mid(root.size(), slash < 0 ? -1 : slash - root.size());
        if (!volume.isEmpty() && !directoryExists(fileManager, root + volume))
            return driveNotConnected(volume);
    }
    if (directoryExists(fileManager, path))
        return fileManager.isWritable(path) ? fine() : notWritable(path);
    return folderMissing(path);
}

} // namespace vok

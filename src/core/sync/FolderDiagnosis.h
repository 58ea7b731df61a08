#pragma once

#include <QString>

namespace vok {

// Why the studio folder cannot be reached, told from the file system alone.
struct FolderDiagnosis {
    enum class Kind { driveNotConnected, folderMissing, notWritable, fine };

    // The two questions a diagnosis asks; tests answer them from a table.
    class FileManager {
    public:
        virtual ~FileManager() = default;
        // Whether something exists at the path, and whether it is a folder.
        virtual bool fileExists(const QString& path, bool* isDirectory) const = 0;
        virtual bool isWritable(const QString& path) const = 0;

        // The real file system.
        static const FileManager& standard();
    };

    Kind kind = Kind::fine;
    // The volume's name for driveNotConnected, the folder's path for folderMissing and
    // notWritable, empty for fine.
    QString text;

    bool operator==(const FolderDiagnosis&) const = default;

    static FolderDiagnosis driveNotConnected(QString volume) {
        return {Kind::driveNotConnected, std::move(volume)};
    }
    static FolderDiagnosis folderMissing(QString path) {
        return {Kind::folderMissing, std::move(path)};
    }
    static FolderDiagnosis notWritable(QString path) {
        return {Kind::notWritable, std::move(path)};
    }
    static FolderDiagnosis fine() { return {Kind::fine, QString()}; }

    // The folder is taken with "." and ".." resolved as text (a trailing "/" stays); a folder
    // under the volumes root whose volume folder is missing is a drive that is not connected.
    // Never fails.
    static FolderDiagnosis diagnose(const QString& folder, const QString& volumesRoot,
                                    const FileManager& fileManager = FileManager::standard());
};

} // namespace vok

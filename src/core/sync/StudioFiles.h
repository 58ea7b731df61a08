#pragma once

#include "support/Error.h"
#include "support/Instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace vok {

// File access inside the studio folder, which every member's computer writes: nothing here
// follows a symbolic link met inside it (lstat semantics, O_NOFOLLOW).
struct StudioFiles {
    enum class Type { missing, directory, regular, symlink, other };

    struct Entry {
        QString name;
        Type type = Type::other;
    };
    // An entry whose name stays in the file system's bytes, for callers that look up many and
    // decode few.
    struct NativeEntry {
        QByteArray native;
        Type type = Type::other;

        QString name() const;
    };

    struct Contents {
        QByteArray bytes;
        std::optional<Instant> modified; // content modification time
        qint64 size = 0;
    };

    // What is at the path itself (a symbolic link is reported as one, not followed).
    static Type type(const QString& path);
    static bool exists(const QString& path) { return type(path) != Type::missing; }
    static bool isDirectory(const QString& path) { return type(path) == Type::directory; }

    // The folder's entries, hidden ones included, in the order the file system gives them;
    // absent when the folder cannot be listed (or is a link).
    static std::optional<std::vector<Entry>> list(const QString& folder);
    // The same for an open folder; the descriptor is left where it was.
    static std::optional<std::vector<NativeEntry>> listAt(int folderFd);

    // A timesheet file met by walkCsvFiles: the open folder it is in, that folder's path from
    // where the walk started ("" there, else "a/b/"), and the file's entry.
    struct CsvFile {
        int folderFd;
        const QString& folder;
        const NativeEntry& entry;
    };
    // Every regular file below an open folder whose name does not begin with "." and whose
    // extension is "csv" in any case, down to `maximumDepth` folders below it. Hidden folders
    // are walked too; links are never followed. Depth first in listing order: each entry is
    // handled, a folder walked, before the next. Folders that cannot be opened are passed over.
    static void walkCsvFiles(int folderFd, int maximumDepth,
                             const std::function<void(const CsvFile&)>& visit);
    // The same from a folder that is not itself a link; nothing when it cannot be opened.
    static void walkCsvFiles(const QString& folder, int maximumDepth,
                             const std::function<void(const CsvFile&)>& visit);

    // A regular file's bytes and stamp; absent when the path is missing, a link or not a regular
    // file, cannot be read, or is larger than maxSize (then `tooLarge` is set). `failure` gets
    // the errno of an open or a read that failed, else 0.
    static std::optional<Contents> read(const QString& path, qint64 maxSize,
                                        bool* tooLarge = nullptr, int* failure = nullptr);
    // The same for a file of an open folder.
    static std::optional<Contents> readAt(int folderFd, const QByteArray& name, qint64 maxSize,
                                          bool* tooLarge = nullptr, int* failure = nullptr);

    // The bytes as UTF-8 text; absent when they are not valid UTF-8.
    static std::optional<QString> utf8Text(const QByteArray& bytes);

    // Makes each of `components` below `base` (which must exist) as needed. Throws FileError
    // when a component cannot be made or exists as anything but a real folder, so a link
    // planted in place of a folder is never written through.
    static QString makeFolders(const QString& base, const QStringList& components);

    // Renames only when nothing exists at the target; returns errno (0 on success, EEXIST when
    // the target exists).
    static int renameNoReplace(const QString& from, const QString& to);
    // The same between entries of open folders, by their own names.
    static int renameNoReplaceAt(int fromFd, const QByteArray& from, int toFd,
                                 const QByteArray& to);
    // Removes a file or link (never a folder's contents); errno or 0.
    static int removeFile(const QString& path);

    // Opens `components` one below the other under `base` (the user's choice, which may itself
    // be a link) without following a link among them; -1 with errno set when one is missing,
    // a link or not a folder.
    static int openFolder(const QString& base, const QStringList& components);
    // A folder of an open folder, never through a link; -1 with errno set otherwise.
    static int openFolderAt(int folderFd, const QByteArray& name);
    // Removes an entry of an open folder by its own name: a file or link itself, a folder with
    // everything in it, never following a link. Whether it was removed.
    static bool removeAt(int folderFd, const QByteArray& name);
    // Whether anything, a link included, has this name in an open folder.
    static bool existsAt(int folderFd, const QByteArray& name);

    // openFolder() and openFolderAt() for writing a file in the folder: throw a FileError
    // naming `target`, the file to be written, when the folder cannot be reached.
    static int openToWrite(const QString& base, const QStringList& components,
                           const QString& target);
    static int openToWriteAt(int folderFd, const QString& name, const QString& target);

    // Replaces the target with the data through a hidden temporary file in the same folder
    // (".<name>.<8 hex digits>.tmp"), written in full and flushed to disk first. Leaves the old
    // file or the new one, never a partial one, and no temporary file. Creates no folder;
    // never writes through a link in place of the target's folder. Throws FileError.
    static void write(const QByteArray& data, const QString& target);
    // write() into an open folder, with the flush of the folder itself left to the caller when
    // syncFolder is false (after several files); `target` names the file in errors.
    static void replaceAt(int folderFd, const QString& name, const QByteArray& data,
                          bool syncFolder, const QString& target);

    // Removes what interrupted replaceAt()s of the named files left in an open folder that only
    // this computer writes into: regular files named as their temporary files are named, owned
    // by this user. Never a link, a folder or another name.
    static void removeLeftoversAt(int folderFd, const QStringList& names);

    // Tests only: while one lives, every listing hands the listed folder to it before the
    // caller acts on what it found, so a test can change the folder in between.
    class AfterListing {
    public:
        explicit AfterListing(std::function<void(int folderFd)> probe);
        ~AfterListing();
        AfterListing(const AfterListing&) = delete;
        AfterListing& operator=(const AfterListing&) = delete;

    private:
        std::function<void(int)> m_probe;
    };
};

} // namespace vok

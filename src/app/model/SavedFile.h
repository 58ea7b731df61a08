#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace vok {

// Writes the bytes to the path through a temporary file beside it that is renamed into place,
// so a reader never sees half a file. Throws FileError with the sentence the user sees, which
// names the system's reason (a full disk says so). Blocks on the file system: call it on a
// worker.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
// The same with the pieces' bytes one after another.
void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces);
// The same with the bytes written to the device as they come; what `write` throws stops the
// write, leaves no file and is rethrown, unless the device failed first.
void writeFileAtomically(const QString& path, const std::function<void(QIODevice&)>& write);

// Test seam: the system calls through which the writes above put their bytes on the disk.
struct FileWriteCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*sync)(int fd);

    static FileWriteCalls system();
};
// Puts the calls in place for every write that starts later; returns the ones they replace.
FileWriteCalls replaceFileWriteCalls(FileWriteCalls calls);

} // namespace vok

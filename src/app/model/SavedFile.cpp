#include "app/model/SavedFile.h"

#include "support/Error.h"

#include <QSaveFile>

#include <fcntl.h>

namespace vok {

namespace {

FileError writeFailure(const QString& path, const QSaveFile& file) {
    return FileError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                     file.errorString() + u'.');
}

} // namespace

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw writeFailure(path, file);
}

void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeFailure(path, file);
    qint64 written = 0;
    for (const QByteArray& piece : pieces) {
        if (file.write(piece) != piece.size() || !file.flush())
            throw writeFailure(path, file);
        // The disk starts on each piece while the next is copied, so the flush at the end
        // waits for little more than the last. Only a hint: the commit's flush is the one
        // that counts.
        ::sync_file_range(file.handle(), written, piece.size(), SYNC_FILE_RANGE_WRITE);
        written += piece.size();
    }
    if (!file.commit())
        throw writeFailure(path, file);
}

void writeFileAtomically(const QString& path, const std::function<void(QIODevice&)>& write) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw writeFailure(path, file);
    try {
        write(file);
    } catch (...) {
        if (file.error() != QFileDevice::NoError)
            throw writeFailure(path, file);
        throw;
    }
    if (!file.commit())
        throw writeFailure(path, file);
}

} // namespace vok

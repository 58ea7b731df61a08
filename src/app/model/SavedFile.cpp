#include "app/model/SavedFile.h"

#include "support/Error.h"

#include <QSaveFile>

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
    for (const QByteArray& piece : pieces)
        if (file.write(piece) != piece.size())
            throw writeFailure(path, file);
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

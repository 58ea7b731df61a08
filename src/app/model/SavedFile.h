#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <functional>

namespace vok {

// Writes the bytes to the path through a temporary file beside it that is renamed into place,
// so a reader never sees half a file. Throws FileError with the sentence the user sees. Blocks
// on the file system: call it on a worker.
void writeFileAtomically(const QString& path, const QByteArray& bytes);
// The same with the pieces' bytes one after another.
void writeFileAtomically(const QString& path, const QList<QByteArray>& pieces);
// The same with the bytes written to the device as they come; what `write` throws stops the
// write, leaves no file and is rethrown, unless the device failed first.
void writeFileAtomically(const QString& path, const std::function<void(QIODevice&)>& write);

} // namespace vok

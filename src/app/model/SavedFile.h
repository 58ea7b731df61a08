#pragma once

#include <QByteArray>
#include <QString>

namespace vok {

// Writes the bytes to the path through a temporary file beside it that is renamed into place,
// so a reader never sees half a file. Throws FileError with the sentence the user sees. Blocks
// on the file system: call it on a worker.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

} // namespace vok

#include "app/model/SavedFile.h"

#include "support/Error.h"

#include <QSaveFile>

namespace vok {

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw FileError(QStringLiteral("Could not write ") + path + QStringLiteral(": ") +
                        file.errorString() + u'.');
}

} // namespace vok

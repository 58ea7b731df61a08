/*
 * Decides where the data folder is and creates it on demand. An override, when set, wins over the
 * standard location, and path() builds on location(), so both follow it. The override is shared by
 * the whole process behind one mutex.
 */
#include "platform/DataFolder.h"

#include "platform/OwnerOnly.h"
#include "support/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <mutex>

namespace vok {
namespace {

std::mutex& overrideMutex() {
    static std::mutex m;
    return m;
}

QString& overridePath() {
    static QString p;
    return p;
}

} // namespace

QString DataFolder::location() {
    {
        // The lock covers both the test and the copy, so setOverride() cannot change the string in
        // between.
        std::lock_guard lock(overrideMutex());
        if (!overridePath().isEmpty())
            return overridePath();
    }
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Vok");
}

QString DataFolder::path() {
    const QString folder = location();
    if (folder.isEmpty())
        throw Error(QStringLiteral("The folder for your data could not be found."));
    // An existing folder is tightened on every call, an overridden one included.
    if (!OwnerOnly::makeFolder(folder, OwnerOnly::Existing::tighten))
        throw Error(QStringLiteral("The folder ") + folder +
                    QStringLiteral(" could not be created."));
    return folder;
}

void DataFolder::setOverride(const QString& path) {
    std::lock_guard lock(overrideMutex());
    overridePath() = path;
}

} // namespace vok

/*
 * Combines two sources, a portal setting and a KDE configuration file, into one flag. A change in
 * either ends in follow, which recomputes the flag and signals only when it differs.
 */
#include "app/desktop/DesktopAnimations.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>

namespace vok {

DesktopAnimations::DesktopAnimations(QDBusConnection bus, QString kdeGlobals, QObject* parent)
    : QObject(parent)
    , m_gnome(new PortalSetting(std::move(bus), gnomeGroup, gnomeKey, this))
    , m_kdeGlobals(std::move(kdeGlobals)) {
    connect(m_gnome, &PortalSetting::valueChanged, this, &DesktopAnimations::follow);
    // KDE replaces the file when it saves it: the folder tells of the new one.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DesktopAnimations::readKde);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &DesktopAnimations::readKde);
    if (!m_kdeGlobals.isEmpty()) {
        // The folder is watched even when the file does not exist yet, so its creation is noticed
        // too.
        const QString folder = QFileInfo(m_kdeGlobals).absolutePath();
        if (QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
    }
    // Ends in follow, so the flag reflects the file as soon as the constructor returns.
    readKde();
}

QString DesktopAnimations::standardKdeGlobals() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kdeglobals");
}

// Either source alone can forbid animations. A value that is not a bool, or no factor, counts as
// no objection; a factor of 0.5 allows them, 0 does not.
bool DesktopAnimations::allowedBy(const QVariant& gnome, std::optional<double> kdeFactor) {
    if (gnome.typeId() == QMetaType::Bool && !gnome.toBool())
        return false;
    return !(kdeFactor && *kdeFactor <= 0.0);
}

void DesktopAnimations::readKde() {
    // Forgets the old factor first, so a removed file or key stops counting.
    m_kdeFactor.reset();
    const QFileInfo file(m_kdeGlobals);
    if (!m_kdeGlobals.isEmpty() && file.isFile()) {
        // The watcher drops a file that is deleted or replaced, so the path is added again on the
        // next read.
        if (!m_watcher.files().contains(m_kdeGlobals))
            m_watcher.addPath(m_kdeGlobals);
        const QSettings globals(m_kdeGlobals, QSettings::IniFormat);
        bool ok = false;
        const double factor =
            globals.value(QStringLiteral("KDE/AnimationDurationFactor")).toDouble(&ok);
        if (ok && std::isfinite(factor))
            m_kdeFactor = factor;
    }
    follow();
}

void DesktopAnimations::follow() {
    const bool allowed = allowedBy(m_gnome->value(), m_kdeFactor);
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    Q_EMIT allowedChanged();
}

} // namespace vok

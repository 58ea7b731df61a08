#pragma once

#include "app/model/Desktop.h"

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QSet>
#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <optional>

namespace vok {

// The file manager, the URL handler and the news of mounts and wakes on a Linux desktop:
// - reveal: org.freedesktop.FileManager1.ShowItems, else the parent folder opened;
// - a share is mounted by `gio mount <address>`, else handed to the URL handler;
// - mounts: /proc/self/mountinfo (the kernel marks it on every change) and the GVfs folder;
// - wakes: logind's PrepareForSleep(false) on the system bus.
class LinuxWorkspace final : public Workspace {
    Q_OBJECT
public:
    struct Options {
        QString mountInfoPath = QStringLiteral("/proc/self/mountinfo");
        QString gvfsFolder;                               // empty: /run/user/<uid>/gvfs
        std::optional<QDBusConnection> sessionBus;        // the file manager; default: session bus
        std::optional<QDBusConnection> systemBus;         // logind; default: system bus
        std::function<bool(const QUrl&)> openWithDesktop; // default: QDesktopServices
        QString gioProgram;                               // default: gio on PATH
    };

    LinuxWorkspace();
    explicit LinuxWorkspace(Options options);
    ~LinuxWorkspace() override;

    void reveal(const QString& path) override;
    bool openUrl(const QUrl& url) override;
    void connectDrive(const QUrl& address) override;

    // Reads the mount table again; announces a mount when a mount point appeared.
    void checkMounts();

private Q_SLOTS:
    void prepareForSleep(bool starting);

private:
    QSet<QString> currentMounts() const;

    Options m_options;
    QSet<QString> m_mounts;
    int m_mountInfo = -1;
    std::unique_ptr<QSocketNotifier> m_mountNotifier;
    QFileSystemWatcher m_gvfsWatcher;
};

} // namespace vok

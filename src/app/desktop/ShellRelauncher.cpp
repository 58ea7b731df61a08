/*
 * Restarts the program through a shell that outlives it and waits for its process to go.
 */
#include "app/desktop/ShellRelauncher.h"

#include <QCoreApplication>
#include <QProcess>

namespace vok {

ShellRelauncher::ShellRelauncher(qint64 processId)
    : m_processId(processId > 0 ? processId : QCoreApplication::applicationPid()) {}

// kill -0 sends no signal and only tests for the process. True means the shell was started, not
// the executable, which exec puts in the shell's place later.
bool ShellRelauncher::relaunchAfterExit(const QString& executable) {
    // The executable's path reaches the script as $0, never as script text.
    const QString script = QStringLiteral("while kill -0 %1 2>/dev/null; do /bin/sleep 0.2; "
                                          "done; exec \"$0\"")
                               .arg(m_processId);
    return QProcess::startDetached(QStringLiteral("/bin/sh"),
                                   {QStringLiteral("-c"), script, executable});
}

void ShellRelauncher::quit() {
    QCoreApplication::quit();
}

} // namespace vok

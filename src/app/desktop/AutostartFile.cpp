#include "app/desktop/AutostartFile.h"

#include "AutostartText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vok {

namespace {

// The folder as people know it, the home folder written as "~".
QString shown(const QString& folder) {
    const QString home = QDir::homePath();
    if (folder == home || folder.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(home.size());
    return folder;
}

QString failure(const QString& what, const QString& folder, int error) {
    return QStringLiteral("%1 %2: %3.")
        .arg(what, shown(folder), QString::fromLocal8Bit(std::strerror(error)));
}

// Writes the whole buffer to a new file beside `path` and renames it into place, so a
// half-written entry never starts anything. Gives errno, or 0.
int writeAtomically(const QString& path, const QByteArray& bytes) {
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;
    qsizetype written = 0;
    int error = 0;
    while (written < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        written += n;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (!error && ::rename(temporary.constData(), target.constData()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.constData());
    return error;
}

// A path as one argument of a desktop entry's Exec key: quoted when it holds anything but
// plain path characters, with the characters the key reserves escaped, then the backslashes
// escaped once more for the entry's string value.
QString execArgument(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// A desktop entry's string value as its escapes stand for (before the Exec key's own quoting).
QString stringValue(const QByteArray& raw) {
    const QString text = QString::fromUtf8(raw);
    QString value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\\') || i + 1 == text.size()) {
            value += text[i];
            continue;
        }
        const QChar next = text[++i];
        value += next == QLatin1Char('s')   ? QLatin1Char(' ')
                 : next == QLatin1Char('n') ? QLatin1Char('\n')
                 : next == QLatin1Char('t') ? QLatin1Char('\t')
                 : next == QLatin1Char('r') ? QLatin1Char('\r')
                                            : next;
    }
    return value;
}

} // namespace

QByteArray AutostartFile::text() {
    QByteArray text(kAutostartText);
    // The program is installed outside the PATH: the entry starts this very executable.
    const QString program =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    if (!program.isEmpty())
        text.replace("\nExec=vok ", QByteArray("\nExec=" + execArgument(program).toUtf8() + ' '));
    return text;
}

AutostartFile::AutostartFile(QString folder)
    : m_folder(folder.isEmpty()
                   ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/autostart")
                   : std::move(folder)) {}

QString AutostartFile::path() const {
    return m_folder + QLatin1Char('/') + QLatin1String(fileName);
}

bool AutostartFile::isEnabled() const {
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Desktops switch an entry off with one of these rather than removing the file.
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('['))
            inEntry = line == "[Desktop Entry]";
        else if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

std::optional<QString> AutostartFile::enable() {
    if (!QFileInfo(m_folder).isDir() && !QDir().mkpath(m_folder))
        return failure(QStringLiteral("Could not make the autostart folder"), m_folder,
                       errno ? errno : EACCES);
    if (const int error = writeAtomically(path(), text()))
        return failure(QStringLiteral("Could not write the login item in"), m_folder, error);
    return std::nullopt;
}

std::optional<QString> AutostartFile::bringUpToDate() {
    // A link is the person's own (to a folder of their settings, say): written over, it would
    // no longer be one.
    if (!isEnabled() || QFileInfo(path()).isSymLink())
        return std::nullopt;
    QFile file(path());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // One program path, plain or quoted as execArgument quotes it, and nothing after it.
    static const QRegularExpression alone(QStringLiteral(R"(^([^\s"\\]+|"([^"\\]|\\.)*")$)"));
    bool inEntry = false;
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inEntry = trimmed == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = trimmed.indexOf('=');
        if (!inEntry || equals < 0 || trimmed.left(equals).trimmed() != "Exec")
            continue;
        const QByteArray command = trimmed.mid(equals + 1).trimmed();
        if (!alone.match(stringValue(command)).hasMatch())
            return std::nullopt;
        line = "Exec=" + command + ' ' + loginArgument;
        if (const int error = writeAtomically(path(), lines.join('\n')))
            return failure(QStringLiteral("Could not bring the login item up to date in"), m_folder,
                           error);
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> AutostartFile::disable() {
    const QByteArray target = QFile::encodeName(path());
    if (::unlink(target.constData()) != 0 && errno != ENOENT)
        return failure(QStringLiteral("Could not remove the login item from"), m_folder, errno);
    return std::nullopt;
}

} // namespace vok

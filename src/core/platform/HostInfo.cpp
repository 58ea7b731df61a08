/*
 * Finds display names for the computer and the user from system sources, each with a fallback. The
 * computer's name comes from the machine-info text, or from the host name when that gives nothing;
 * the user's names come from the password database entry of the real user id. The parsing
 * functions work on text passed to them, apart from the functions that fetch it.
 */
#include "platform/HostInfo.h"

#include <QFile>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace vok {

namespace {

// One value of an environment-style file: unquoted (trailing blanks dropped, backslash
// escapes the next character), "double quoted" (backslash escapes) or 'single quoted'.
QByteArray unquotedValue(QByteArrayView raw) {
    // Quoted and bare parts may follow each other and are joined: a"b c"'d' gives ab cd. A quote
    // that is never closed runs to the end of the value.
    QByteArray out;
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        const char c = raw[i];
        if (c == '"') {
            for (++i; i < n && raw[i] != '"'; ++i) {
                // A backslash that is the last character has nothing to escape and is kept as it
                // is.
                if (raw[i] == '\\' && i + 1 < n)
                    ++i;
                out += raw[i];
            }
            ++i;
        } else if (c == '\'') {
            for (++i; i < n && raw[i] != '\''; ++i)
                out += raw[i];
            ++i;
        } else if (c == '\\' && i + 1 < n) {
            out += raw[i + 1];
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

struct PasswdEntry {
    QByteArray name;
    QByteArray gecos;
};

std::optional<PasswdEntry> currentPasswdEntry() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, so the size is only a first guess that the loop
    // below can raise.
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* result = nullptr;
    // ERANGE means the buffer was too small. It doubles until the entry fits or the buffer has
    // reached 1 MiB.
    while (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!result)
        return std::nullopt;
    // The fields of result point into the local buffer, so they are copied before it goes away.
    return PasswdEntry{QByteArray(result->pw_name ? result->pw_name : ""),
                       QByteArray(result->pw_gecos ? result->pw_gecos : "")};
}

} // namespace

QString HostInfo::prettyHostname(QByteArrayView machineInfo) {
    QString found;
    for (QByteArrayView line : QByteArray(machineInfo.toByteArray()).split('\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0 || line.first(eq).trimmed() != "PRETTY_HOSTNAME")
            continue;
        // A later assignment wins, as when the file is sourced.
        found = QString::fromUtf8(unquotedValue(line.sliced(eq + 1).trimmed()));
    }
    return found;
}

// "Full Name,Room 4" gives "Full Name"; without a comma the whole field is the name.
QString HostInfo::fullNameFromGecos(QByteArrayView gecos) {
    const qsizetype comma = gecos.indexOf(',');
    return QString::fromUtf8(comma < 0 ? gecos : gecos.first(comma));
}

QString HostInfo::localizedName() {
    QFile file(QStringLiteral("/etc/machine-info"));
    if (file.open(QIODevice::ReadOnly)) {
        // The file is a few lines; a cap keeps a strange one from being read whole.
        const QString pretty = prettyHostname(file.read(64 * 1024));
        // An empty assignment in the file counts as no name and leads to the host name.
        if (!pretty.isEmpty())
            return pretty;
    }
    return QSysInfo::machineHostName();
}

QString HostInfo::fullUserName() {
    const auto entry = currentPasswdEntry();
    return entry ? fullNameFromGecos(entry->gecos) : QString();
}

QString HostInfo::userName() {
    if (const auto entry = currentPasswdEntry(); entry && !entry->name.isEmpty())
        return QString::fromUtf8(entry->name);
    return qEnvironmentVariable("USER");
}

} // namespace vok

/*
 * Tells which mounted volume a path lies on and, for network shares, the URL of the share.
 * system() gathers the mount table and the usual mount folders of this machine, while the
 * constructor takes them as arguments, so the lookups work on a snapshot that does not follow
 * later mounts. Two sources are told apart: kernel mounts, whose type and source give the address,
 * and GVfs folders, whose names carry it. The order of the mount list matters, because a later
 * entry covers an earlier one at the same place.
 */
#include "platform/Volumes.h"

#include "platform/HostInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>

#include <unistd.h>

namespace vok {

namespace {

// mountinfo writes blanks, tabs, line feeds and backslashes in paths as octal escapes.
QString unescapeMountField(QByteArrayView field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // The bound makes sure three more characters exist; an incomplete or invalid escape is
        // copied unchanged.
        if (c == '\\' && i + 3 < field.size()) {
            const char a = field[i + 1], b = field[i + 2], d = field[i + 3];
            // The first digit stops at 3 so that the value fits a byte. For \040 the sum is 0*64 +
            // 4*8 + 0 = 32, a blank.
            if (a >= '0' && a <= '3' && b >= '0' && b <= '7' && d >= '0' && d <= '7') {
                out += char((a - '0') * 64 + (b - '0') * 8 + (d - '0'));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return QFile::decodeName(out);
}

// Expects cleaned paths without a trailing slash. The slash test keeps /mnt/nas2 from counting as
// under /mnt/nas. The root folder is handled apart because its own slash is already the separator.
bool isUnder(const QString& path, const QString& root) {
    if (root == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

} // namespace

// An empty gvfsRoot means there is no GVfs folder, and the lookups then skip that branch.
Volumes::Volumes(std::vector<Mount> mounts, QStringList roots, QString gvfsRoot)
    : m_mounts(std::move(mounts))
    , m_roots(std::move(roots))
    , m_gvfsRoot(QDir::cleanPath(gvfsRoot)) {
    if (gvfsRoot.isEmpty())
        m_gvfsRoot.clear();
}

Volumes Volumes::system() {
    std::vector<Mount> mounts;
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (file.open(QIODevice::ReadOnly))
        mounts = parseMountInfo(file.readAll());
    QStringList roots;
    const QString user = HostInfo::userName();
    // A name with a slash would point the two folders below at some other place, so it is left
    // out.
    if (!user.isEmpty() && !user.contains(QLatin1Char('/'))) {
        roots << QStringLiteral("/media/") + user << QStringLiteral("/run/media/") + user;
    }
    roots << QStringLiteral("/mnt");
    return Volumes(std::move(mounts), roots,
                   QStringLiteral("/run/user/%1/gvfs").arg(static_cast<qulonglong>(getuid())));
}

std::vector<Volumes::Mount> Volumes::parseMountInfo(QByteArrayView text) {
    std::vector<Mount> mounts;
    for (QByteArrayView line : QByteArray(text.data(), text.size()).split('\n')) {
        QList<QByteArrayView> fields;
        qsizetype start = 0;
        // Running one step past the end closes the last field the same way a blank does.
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ' ') {
                if (i > start)
                    fields << line.sliced(start, i - start);
                start = i + 1;
            }
        }
        // id parent major:minor root mountpoint options [optional...] - fstype source superopts
        if (fields.size() < 7)
            continue;
        qsizetype separator = -1;
        // The number of optional fields varies and may be zero, so the type is found by the lone
        // dash. In "40 1 0:52 / /mnt/nas rw shared:7 - cifs //nas/films rw" the dash is field 7,
        // the type field 8 and the source field 9.
        for (qsizetype i = 6; i < fields.size(); ++i) {
            if (fields[i] == "-") {
                separator = i;
                break;
            }
        }
        if (separator < 0 || separator + 1 >= fields.size())
            continue;
        Mount mount;
        mount.mountPoint = unescapeMountField(fields[4]);
        mount.fsType = QString::fromLatin1(fields[separator + 1]);
        if (separator + 2 < fields.size())
            mount.source = unescapeMountField(fields[separator + 2]);
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

// Absent for local file systems and for sources that name no host; networkVolumes() uses this to
// tell network mounts from the others.
std::optional<QString> Volumes::networkAddress(const Mount& mount) {
    const QString type = mount.fsType.toLower();
    if (type == QLatin1String("cifs") || type == QLatin1String("smb3") ||
        type == QLatin1String("smbfs")) {
        // "//host/share[/path]"
        QString source = mount.source;
        source.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (!source.startsWith(QLatin1String("//")) || source.size() <= 2)
            return std::nullopt;
        // The source already begins with two slashes, so the scheme in front completes the URL.
        // Encoding on return turns a blank in a share name into %20.
        QUrl url(QStringLiteral("smb:") + source, QUrl::TolerantMode);
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    if (type == QLatin1String("nfs") || type == QLatin1String("nfs4")) {
        // "host:/export", the host possibly in brackets
        const qsizetype colon = mount.source.lastIndexOf(QLatin1String(":/"));
        if (colon <= 0)
            return std::nullopt;
        QUrl url;
        url.setScheme(QStringLiteral("nfs"));
        QString host = mount.source.left(colon);
        // The brackets only set the host off from the export; setHost() takes an IPv6 address
        // without them.
        if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
            host = host.mid(1, host.size() - 2);
        url.setHost(host);
        url.setPath(mount.source.mid(colon + 1));
        if (!url.isValid() || url.host().isEmpty())
            return std::nullopt;
        return url.toString(QUrl::FullyEncoded);
    }
    return std::nullopt;
}

// Reads a folder name of the form type:key=value,key=value. "smb-share:server=nas,share=films"
// gives the scheme smb, host nas and path /films; types not handled below have no address.
std::optional<QString> Volumes::gvfsAddress(const QString& folderName) {
    const qsizetype colon = folderName.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const QString type = folderName.left(colon);
    QHash<QString, QString> values;
    // Split before decoding, so an encoded comma or equals sign inside a value does not break it
    // apart.
    for (const QString& pair : folderName.mid(colon + 1).split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(pair.left(equals),
                          QUrl::fromPercentEncoding(pair.mid(equals + 1).toUtf8()));
    }
    QUrl url;
    QString path;
    if (type == QLatin1String("smb-share")) {
        url.setScheme(QStringLiteral("smb"));
        url.setHost(values.value(QStringLiteral("server")));
        path = values.value(QStringLiteral("share"));
    } else if (type == QLatin1String("afp-volume")) {
        url.setScheme(QStringLiteral("afp"));
        url.setHost(values.value(QStringLiteral("host")));
        path = values.value(QStringLiteral("volume"));
    } else if (type == QLatin1String("nfs")) {
        url.setScheme(QStringLiteral("nfs"));
        url.setHost(values.value(QStringLiteral("host")));
        path = values.value(QStringLiteral("prefix"));
    } else {
        return std::nullopt;
    }
    if (url.host().isEmpty() || path.isEmpty())
        return std::nullopt;
    // A URL with a host needs a path that begins with a slash; a share name comes without one,
    // while an NFS prefix may already have it.
    url.setPath(path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
    if (!url.isValid())
        return std::nullopt;
    return url.toString(QUrl::FullyEncoded);
}

QStringList Volumes::roots() const {
    QStringList all = m_roots;
    if (!m_gvfsRoot.isEmpty())
        all << m_gvfsRoot;
    return all;
}

// Relative paths are refused. The result may be a volume without an address, which means its
// location is known but it is not a recognised network share.
std::optional<Volumes::Volume> Volumes::volumeContaining(const QString& path) const {
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString clean = QDir::cleanPath(path);
    // Links are resolved so that the volume really holding the file is found. The result is empty
    // for a path that does not exist, and the cleaned path is used then.
    const QString canonical = QFileInfo(clean).canonicalFilePath();
    if (!canonical.isEmpty())
        clean = canonical;

    // GVfs shows each mount as one folder below its root, all inside a single FUSE mount.
    if (!m_gvfsRoot.isEmpty() && isUnder(clean, m_gvfsRoot) && clean.size() > m_gvfsRoot.size()) {
        const QString rest = clean.mid(m_gvfsRoot.size() + 1);
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        return Volume{m_gvfsRoot + QLatin1Char('/') + name, gvfsAddress(name)};
    }

    // All matching mount points are prefixes of the path, so the longest is the innermost: for
    // /mnt/nas/a, /mnt/nas wins over /mnt and /.
    const Mount* best = nullptr;
    for (const Mount& mount : m_mounts) {
        if (!mount.mountPoint.startsWith(QLatin1Char('/')))
            continue;
        const QString point = QDir::cleanPath(mount.mountPoint);
        // A later line for the same mount point is mounted over the earlier one.
        if (isUnder(clean, point) &&
            (!best || point.size() >= QDir::cleanPath(best->mountPoint).size()))
            best = &mount;
    }
    if (!best)
        return std::nullopt;
    return Volume{QDir::cleanPath(best->mountPoint), networkAddress(*best)};
}

std::vector<Volumes::Volume> Volumes::networkVolumes() const {
    std::vector<Volume> volumes;
    for (size_t i = 0; i < m_mounts.size(); ++i) {
        const auto address = networkAddress(m_mounts[i]);
        if (!address || !m_mounts[i].mountPoint.startsWith(QLatin1Char('/')))
            continue;
        const QString point = QDir::cleanPath(m_mounts[i].mountPoint);
        bool hidden = false;
        // A later mount on the same point or on a folder above hides this one: a share at /mnt/nas
        // is out of reach once something is mounted on /mnt. A later mount further down does not
        // hide it.
        for (size_t later = i + 1; later < m_mounts.size() && !hidden; ++later)
            hidden = isUnder(point, QDir::cleanPath(m_mounts[later].mountPoint));
        if (!hidden)
            volumes.push_back(Volume{point, address});
    }
    return volumes;
}

} // namespace vok

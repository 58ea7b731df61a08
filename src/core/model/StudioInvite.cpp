/*
 * Writes an invitation to a studio as JSON, reads it back under checks, and finds the studio
 * folder on the computer that opened it. make() records the folder twice: by its path here and,
 * when a mounted drive holds it, by that drive's address plus the path below its root. encoded()
 * and read() carry both across, and read() returns only what validate() let through. folderHere()
 * tries the plain path first, then looks for the drive, with comparable() bringing both addresses
 * to one form.
 */
#include "model/StudioInvite.h"

#include "support/Iso8601.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace vok {

namespace {

// Limits count graphemes, not UTF-16 units, so a letter followed by a combining accent uses one of
// the 80 places a name has.
qsizetype characterCount(QStringView text) {
    return graphemes(text).size();
}

// The folder `relative` names inside `root`; never the root itself replaced, never above it.
std::optional<QString> joinedInside(const QString& root, const QString& relative) {
    // Works on the text alone: root "/mnt/nas" with "a//./b" gives "/mnt/nas/a/b", and an empty
    // relative path gives the root. Symbolic links go unnoticed here, which is why folderHere()
    // also asks staysInside().
    QString path = root;
    for (QStringView piece : QStringView(relative).split(u'/', Qt::SkipEmptyParts)) {
        if (piece == u"..")
            return std::nullopt;
        if (piece == u".")
            continue;
        path += u'/' + piece;
    }
    return path;
}

// Both paths are resolved on disk, so a link inside the drive that leads out of it fails although
// its text looks right. A path that does not exist resolves to empty text and counts as outside.
bool staysInside(const QString& path, const QString& root) {
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalRoot.isEmpty() || canonicalPath.isEmpty())
        return false;
    if (canonicalRoot == QLatin1String("/"))
        return true;
    // The added "/" keeps "/mnt/nas2" from passing as a folder inside "/mnt/nas"; for the root "/"
    // it would give "//", hence the separate case above.
    return canonicalPath == canonicalRoot ||
           canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Throws at the first broken rule and changes nothing: the name is trimmed for the test only and
// stays in the invitation as written.
void validate(const StudioInvite& invite) {
    const QString name = trimmed(invite.name);
    if (name.isEmpty() || characterCount(name) > 80)
        throw StudioInvite::ReadError::invalid(QStringLiteral("it has no usable studio name."));

    if (!invite.folderPath.startsWith(u'/') || invite.folderPath.contains(QChar(0)) ||
        characterCount(invite.folderPath) > 1024)
        throw StudioInvite::ReadError::invalid(
            QStringLiteral("the folder is not a folder on a computer."));

    if (invite.volumeAddress) {
        const QUrl url(*invite.volumeAddress, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() ||
            !StudioInvite::networkSchemes().contains(url.scheme().toLower()))
            throw StudioInvite::ReadError::invalid(
                QStringLiteral("the drive's address is not a network drive."));
    }

    if (invite.pathInVolume) {
        for (QStringView piece :
             QStringView(*invite.pathInVolume).split(u'/', Qt::SkipEmptyParts)) {
            // Only a whole piece ".." is refused; "a..b" is an ordinary name. joinedInside()
            // repeats the test because folderHere() can also be called on an invitation that never
            // went through read().
            if (piece == u"..")
                throw StudioInvite::ReadError::invalid(
                    QStringLiteral("the folder points outside its drive."));
        }
    }

    if (const auto& scheme = invite.numbering.scheme();
        scheme && characterCount(scheme->prefix) > 20)
        throw StudioInvite::ReadError::invalid(
            QStringLiteral("its project numbers are not ones Vok can make."));
}

} // namespace

StudioInvite::ReadError::ReadError(Kind kind, QString reason, const QString& description)
    : Error(description)
    , m_kind(kind)
    , m_reason(std::move(reason)) {}

StudioInvite::ReadError StudioInvite::ReadError::notAnInvite() {
    return ReadError(Kind::notAnInvite, {}, QStringLiteral("This is not a Vok studio invitation."));
}

StudioInvite::ReadError StudioInvite::ReadError::newerFormat() {
    return ReadError(
        Kind::newerFormat, {},
        QStringLiteral("This invitation was made by a newer Vok. Update Vok, then open it again."));
}

StudioInvite::ReadError StudioInvite::ReadError::invalid(const QString& reason) {
    return ReadError(Kind::invalid, reason,
                     QStringLiteral("This invitation is damaged: ") + reason);
}

const QSet<QString>& StudioInvite::networkSchemes() {
    static const QSet<QString> schemes{QStringLiteral("smb"), QStringLiteral("afp"),
                                       QStringLiteral("nfs"), QStringLiteral("cifs")};
    return schemes;
}

StudioInvite StudioInvite::make(const Administration& administration, const QString& folder,
                                bool uploadsHours, const std::optional<QString>& invitedBy,
                                const Volumes& volumes) {
    StudioInvite invite;
    invite.name = administration.name;
    invite.numbering = administration.numbering;
    invite.folderPath = folder;
    invite.uploadsHours = uploadsHours;
    invite.invitedBy = invitedBy;
    invite.createdAt = Clock::now();

    // A folder on no known volume leaves both drive fields absent, and folderHere() can then find
    // it by its plain path only.
    if (const auto volume = volumes.volumeContaining(folder)) {
        invite.volumeAddress = volume->remountAddress;
        // Compare like with like: the mount table holds real paths.
        QString path = QFileInfo(folder).canonicalFilePath();
        if (path.isEmpty())
            path = QDir::cleanPath(folder);
        QString root = QDir::cleanPath(volume->root);
        // With the closing "/" the prefix test stops at a folder boundary and the rest has no
        // leading "/": root "/mnt/nas/" and path "/mnt/nas/work/studio" give "work/studio".
        if (!root.endsWith(u'/'))
            root += u'/';
        if (path.startsWith(root))
            invite.pathInVolume = path.mid(root.size());
    }
    return invite;
}

QByteArray StudioInvite::encoded() const {
    JsonValue object = JsonValue::object();
    object.insertDate(QStringLiteral("createdAt"), createdAt);
    object.insert(QStringLiteral("folderPath"), folderPath);
    object.insert(QStringLiteral("format"), JsonValue(static_cast<long long>(format)));
    object.insertIfPresent(QStringLiteral("invitedBy"), invitedBy);
    object.insert(QStringLiteral("kind"), kind);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("numbering"), numbering.toJson());
    object.insertIfPresent(QStringLiteral("pathInVolume"), pathInVolume);
    object.insert(QStringLiteral("uploadsHours"), uploadsHours);
    object.insertIfPresent(QStringLiteral("volumeAddress"), volumeAddress);
    // From here on `format` names this local and hides the member, so the member has to be
    // inserted above this line.
    JsonFormat format;
    format.pretty = true;
    format.sortedKeys = true;
    format.escapeSlashes = false;
    return toJson(object, format);
}

StudioInvite StudioInvite::read(const QByteArray& data) {
    if (data.size() > maximumSize)
        throw ReadError::notAnInvite();
    StudioInvite invite;
    try {
        const QJsonObject object = parseJsonObject(data);
        invite.createdAt = requiredDate(object, "createdAt");
        invite.folderPath = requiredString(object, "folderPath");
        invite.format = requiredInt(object, "format");
        invite.invitedBy = optionalString(object, "invitedBy");
        invite.kind = requiredString(object, "kind");
        invite.name = requiredString(object, "name");
        invite.numbering = Administration::Numbering::fromJson(requiredObject(object, "numbering"));
        invite.pathInVolume = optionalString(object, "pathInVolume");
        invite.uploadsHours = requiredBool(object, "uploadsHours");
        invite.volumeAddress = optionalString(object, "volumeAddress");
    } catch (const Error&) {
        // Errors from the JSON helpers become notAnInvite. The checks below stand outside the try
        // because ReadError is an Error too: thrown inside, newerFormat and invalid would also end
        // up as notAnInvite.
        throw ReadError::notAnInvite();
    }
    if (invite.kind != inviteKind)
        throw ReadError::notAnInvite();
    // Tested before the contents, so an invitation of a newer format whose values break a rule of
    // this one is reported as newer, not as damaged.
    if (invite.format > 1)
        throw ReadError::newerFormat();
    validate(invite);
    return invite;
}

std::optional<QString> StudioInvite::folderHere(const Volumes& volumes) const {
    if (QFileInfo(folderPath).isDir())
        return folderPath;
    if (!volumeAddress || !pathInVolume)
        return std::nullopt;
    const QString wanted = comparable(*volumeAddress);
    const auto inside = [&](const QString& root) -> std::optional<QString> {
        const auto folder = joinedInside(root, *pathInVolume);
        if (folder && QFileInfo(*folder).isDir() && staysInside(*folder, root))
            return folder;
        return std::nullopt;
    };
    // Each entry of a volume folder is tried as a mount point. A drive with the right address but
    // without the folder does not end the search; the next match is tried.
    for (const QString& root : volumes.roots()) {
        const QDir rootFolder(root);
        if (!rootFolder.exists())
            continue;
        const QStringList names = rootFolder.entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names) {
            const QString candidate = root + u'/' + name;
            const auto volume = volumes.volumeContaining(candidate);
            if (!volume || !volume->remountAddress || comparable(*volume->remountAddress) != wanted)
                continue;
            if (auto folder = inside(candidate))
                return folder;
        }
    }
    // Shares mounted by the system anywhere else, through fstab for one.
    for (const Volumes::Volume& volume : volumes.networkVolumes()) {
        // The address is read without a test, so this loop relies on networkVolumes() listing only
        // volumes that have one.
        if (comparable(*volume.remountAddress) != wanted)
            continue;
        if (auto folder = inside(volume.root))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> StudioInvite::volumeName() const {
    if (!volumeAddress)
        return std::nullopt;
    const QUrl url(*volumeAddress, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    // The component is cut out while still percent-encoded, so an encoded "/" inside a name does
    // not split it. The path "/My%20Share/" becomes "/My%20Share", then "My%20Share", and "My
    // Share" once decoded.
    const QString last = path == QLatin1String("/") ? path : path.section(u'/', -1);
    // Escapes that are not UTF-8 text leave the component as written.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString decoded = utf8.decode(QByteArray::fromPercentEncoding(last.toUtf8()));
    if (utf8.hasError())
        decoded = last;
    if (decoded.isEmpty() || decoded == QLatin1String("/")) {
        const QString host = url.host(QUrl::FullyEncoded);
        if (host.isEmpty())
            return std::nullopt;
        return host;
    }
    return decoded;
}

QString StudioInvite::comparable(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
    // An address that does not parse is compared just as written. Otherwise scheme "SMB" and host
    // "NAS" become "smb" and "nas", while the path "/Share/" becomes "/Share" and keeps its
    // capital.
    if (!url.isValid())
        return address;
    url.setUserInfo(QString());
    // Only the scheme and the host name ignore case; a share's path is a path on Linux, where
    // two folders may differ in case alone.
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    QString text = url.toString(QUrl::FullyEncoded);
    if (text.isEmpty())
        text = address;
    if (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace vok

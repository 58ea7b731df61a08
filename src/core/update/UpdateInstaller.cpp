/*
 * Replaces an installed app folder with a downloaded one, in steps that each rely on the one
 * before: replace test, download, unpack, verify, copy beside the app, verify the copy, swap. The
 * installed app is left alone until that last step, so a failure earlier leaves it as it was. Two
 * temporary places are used, a work folder for the package and its contents and a staging folder
 * next to the app, and scope guards remove both on success and on a throw. Verification binds the
 * signed file list to the folder on disk in both directions, then compares the version.
 */
#include "update/UpdateInstaller.h"

#include "support/Fd.h"
#include "support/JsonRead.h"
#include "support/Uuid.h"
#include "update/CodeSignature.h"
#include "update/FolderSwap.h"
#include "update/HttpsFetch.h"
#include "update/UpdateBuildSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vok {

namespace {

// Errors are dropped because this runs as cleanup, when the outcome is already decided. A path
// that is already gone is no error, and links are removed themselves, not what they point at.
void removeTree(const QString& path) {
    std::error_code ignored;
    fs::remove_all(QFile::encodeName(path).toStdString(), ignored);
}

// Cleaning drops a trailing slash, which the parent and name lookups depend on: "/opt/Vok.app/"
// becomes "/opt/Vok.app", with parent "/opt" and name "Vok.app". With the slash left on, the name
// would be empty. Links in the path are not resolved.
QString normalizedPath(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Copies the app folder as it is (links stay links, files keep their permission bits,
// folders are 0755) and flushes it to disk, so the swap never exposes a half-written copy.
void copyApp(const QString& source, const QString& destination) {
    const fs::path from(QFile::encodeName(source).toStdString());
    const fs::path to(QFile::encodeName(destination).toStdString());
    auto fail = [](const fs::path& relative, const std::error_code& error) {
        return UpdateInstaller::InstallError::install(
            QStringLiteral("Could not copy ") +
            QFile::decodeName(QByteArray::fromStdString(relative.native())) + QStringLiteral(": ") +
            QString::fromStdString(error.message()) + QStringLiteral("."));
    };
    std::error_code error;
    // mkdir fails when the destination exists, so a copy is not merged into an older one. The
    // chmod is needed because the umask narrows the mode given to mkdir: under umask 077, 0755
    // would come out as 0700.
    if (::mkdir(to.c_str(), 0755) != 0 || ::chmod(to.c_str(), 0755) != 0)
        throw fail(to.filename(), std::error_code(errno, std::generic_category()));
    std::vector<fs::path> folders{to};
    // The iterator yields a folder before its contents, so the parent of each target has been made
    // by the time it is needed. By default it does not descend into links to folders.
    fs::recursive_directory_iterator it(from, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path relative = it->path().lexically_relative(from);
        const fs::path target = to / relative;
        // symlink_status describes the link itself. With status(), a link to a folder would look
        // like a folder and the copy would lose the link.
        const auto status = it->symlink_status(error);
        if (error)
            throw fail(relative, error);
        if (fs::is_symlink(status)) {
            fs::copy_symlink(it->path(), target, error);
        } else if (fs::is_directory(status)) {
            if (::mkdir(target.c_str(), 0755) != 0 || ::chmod(target.c_str(), 0755) != 0)
                error = std::error_code(errno, std::generic_category());
            folders.push_back(target);
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(it->path(), target, fs::copy_options::none, error);
            // The mask keeps only the nine read, write and execute bits, so a mode of 04755 is
            // copied as 0755.
            if (!error)
                fs::permissions(target, status.permissions() & fs::perms::all, error);
            if (!error)
                syncPath(target.c_str(), 0);
        } else {
            // Sockets, pipes and devices end up here and stop the copy.
            error = std::make_error_code(std::errc::invalid_argument);
        }
        if (error)
            throw fail(relative, error);
    }
    // A failed increment ends the loop without entering its body again, so an error from opening
    // or advancing the iterator is picked up here. Otherwise a partial copy would pass for a whole
    // one.
    if (error)
        throw fail(fs::path(), error);
    // Folders are flushed last, once they hold all their entries: flushing a file covers its
    // contents, but its name is stored in the folder.
    for (const fs::path& folder : folders)
        syncPath(folder.c_str(), O_DIRECTORY);
}

// The version the app's Info.json names, or "an unknown version".
QString bundleVersion(const QString& app) {
    // An unreadable, oversized or linked Info.json does not throw. The fallback text will not
    // equal a real version, so verify() refuses it, and it fits the sentence "but the download is
    // an unknown version".
    QFile file(app + QStringLiteral("/Info.json"));
    const QFileInfo info(file.fileName());
    if (!info.isFile() || info.isSymLink() || info.size() > 1024 * 1024 ||
        !file.open(QIODevice::ReadOnly))
        return QStringLiteral("an unknown version");
    try {
        if (auto version =
                optionalString(parseJsonObject(file.readAll()), "CFBundleShortVersionString"))
            return *version;
    } catch (const DecodingError&) {
    }
    return QStringLiteral("an unknown version");
}

// The signature's file as read without following a link; nothing when it is not a plain file.
std::optional<QByteArray> readSignatureFile(const QString& app, const char* relative) {
    // isFile() looks through a link at its target, so isSymLink() has to be asked as well. The
    // size is capped because the whole file is read into memory.
    const QFileInfo info(app + u'/' + QLatin1StringView(relative));
    if (info.isSymLink() || !info.isFile() || info.size() > 64 * 1024 * 1024)
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Compares whole path components, not characters: "/a/Vok.app2/x" is not inside "/a/Vok.app",
// though the text starts the same. The folder counts as inside itself.
bool isInside(const fs::path& path, const fs::path& folder) {
    auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// The first difference between the folder and what was signed, as a sentence.
std::optional<QString> firstDifference(const QString& app, const CodeResources& sealed,
                                       const FolderContents& found) {
    // The comparison below covers files and links only, so special files and empty folders have
    // nothing to be matched with and are refused outright.
    if (!found.others.isEmpty())
        return found.others.first() + QStringLiteral(" is neither a file, a folder nor a link.");
    if (!found.emptyFolders.isEmpty())
        return QStringLiteral("The folder ") + found.emptyFolders.first() +
               QStringLiteral(" was added.");

    std::error_code error;
    // The root is resolved too, because the link targets below are compared in resolved form. If
    // the app lay under a linked folder, an unresolved root would make its inner links seem to
    // lead outside.
    const fs::path root = fs::canonical(QFile::encodeName(app).toStdString(), error);
    for (const auto& [path, target] : found.links) {
        const fs::path resolved =
            fs::canonical(root / QFile::encodeName(path).toStdString(), error);
        // canonical() fails on a dangling link or a loop, and that counts as leading outside. The
        // stored target is tested as text as well as by where it ends up.
        if (error || !linkStaysInside(path, target) || !isInside(resolved, root))
            return QStringLiteral("The link ") + path + QStringLiteral(" leads outside the app.");
    }

    // Both directions are needed. With a and b signed but a and c found, this loop reports b as
    // missing. With only a signed and a and c found, it passes, and the next loop reports c as
    // added. Links get the same pair of loops further down.
    for (const auto& [path, file] : sealed.files) {
        const auto it = found.files.find(path);
        if (it == found.files.end())
            return QStringLiteral("The file ") + path + QStringLiteral(" is missing.");
        if (it->second != file)
            return QStringLiteral("The file ") + path + QStringLiteral(" was changed.");
    }
    for (const auto& [path, file] : found.files) {
        if (!sealed.files.contains(path))
            return QStringLiteral("The file ") + path + QStringLiteral(" was added.");
    }
    for (const auto& [path, target] : sealed.links) {
        const auto it = found.links.find(path);
        if (it == found.links.end())
            return QStringLiteral("The link ") + path + QStringLiteral(" is missing.");
        if (it->second != target)
            return QStringLiteral("The link ") + path + QStringLiteral(" was changed.");
    }
    for (const auto& [path, target] : found.links) {
        if (!sealed.links.contains(path))
            return QStringLiteral("The link ") + path + QStringLiteral(" was added.");
    }
    return std::nullopt;
}

} // namespace

// MARK: errors

UpdateInstaller::InstallError::InstallError(Kind kind, QString description, QString detail,
                                            QString expected, QString found)
    : Error(std::move(description))
    , m_kind(kind)
    , m_detail(std::move(detail))
    , m_expected(std::move(expected))
    , m_found(std::move(found)) {}

// The replace test already answers in whole sentences, so the answer serves as both description
// and detail.
UpdateInstaller::InstallError UpdateInstaller::InstallError::cannotReplace(const QString& answer) {
    return InstallError(Kind::cannotReplace, answer, answer);
}

UpdateInstaller::InstallError UpdateInstaller::InstallError::download(const QString& detail) {
    return InstallError(Kind::download, QStringLiteral("The download did not finish. ") + detail,
                        detail);
}

UpdateInstaller::InstallError UpdateInstaller::InstallError::mount(const QString& detail) {
    return InstallError(Kind::mount, QStringLiteral("The update package would not open. ") + detail,
                        detail);
}

UpdateInstaller::InstallError UpdateInstaller::InstallError::untrusted(const QString& detail) {
    return InstallError(Kind::untrusted,
                        QStringLiteral("The downloaded app is not signed by Vok's developer, so "
                                       "it was not installed. ") +
                            detail,
                        detail);
}

// The two versions are kept in their own fields and the detail stays empty, so a caller can read
// them without taking the sentence apart.
UpdateInstaller::InstallError UpdateInstaller::InstallError::wrongVersion(const QString& expected,
                                                                          const QString& found) {
    return InstallError(Kind::wrongVersion,
                        QStringLiteral("The website announced ") + expected +
                            QStringLiteral(", but the download is ") + found +
                            QStringLiteral(". Nothing was installed."),
                        QString(), expected, found);
}

UpdateInstaller::InstallError UpdateInstaller::InstallError::install(const QString& detail) {
    return InstallError(
        Kind::install, QStringLiteral("Could not put the new version in place. ") + detail, detail);
}

UpdateInstaller::InstallError UpdateInstaller::InstallError::noApp() {
    return InstallError(Kind::noApp, QStringLiteral("The update package has no Vok in it."),
                        QString());
}

// MARK: settings

QString UpdateInstaller::bundleIdentifier() {
    return QStringLiteral("nl.tamwick.Vok");
}

QString UpdateInstaller::teamID() {
    return QStringLiteral(VOK_UPDATE_TEAM_ID_SETTING);
}

// The setting is a list separated by semicolons. An entry that is not valid Base64 or does not
// decode to 32 bytes, the length of an Ed25519 public key, is skipped, which also covers the empty
// piece after a trailing semicolon. If nothing is left, verify() refuses every app.
QList<QByteArray> UpdateInstaller::trustedKeys() {
    QList<QByteArray> keys;
    const QByteArray setting(VOK_UPDATE_PUBLIC_KEYS_SETTING);
    for (const QByteArray& text : setting.split(';')) {
        const auto decoded =
            QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == 32)
            keys.append(decoded.decoded);
    }
    return keys;
}

UpdateSession UpdateInstaller::defaultSession() {
    return UpdateSession{std::chrono::seconds(30), std::chrono::seconds(300)};
}

UpdateInstaller::UpdateInstaller(std::optional<UpdateSession> session)
    : m_session(session ? std::move(*session) : defaultSession()) {}

UpdateInstaller::Probes UpdateInstaller::Probes::system() {
    return Probes{
        [](const QString& path) {
            struct statvfs info {};
            // A failing statvfs counts as not read-only, which leaves the decision to the write
            // test.
            return ::statvfs(QFile::encodeName(path).constData(), &info) == 0 &&
                   (info.f_flag & ST_RDONLY) != 0;
        },
        [](const QString& path) {
            // AT_EACCESS asks for the effective user and group, where plain access() would ask for
            // the real ones.
            return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) ==
                   0;
        },
    };
}

// MARK: replace test

std::optional<QString> UpdateInstaller::problemReplacing(const QString& app, const Probes& probes) {
    const QString path = normalizedPath(app);
    if (probes.isOnReadOnlyVolume(path))
        return QStringLiteral("Vok is running from a read-only file system. Move it to a folder "
                              "you can write to first.");
    const QString folder = QFileInfo(path).absolutePath();
    // The parent has to take the staging folder, and moving a folder to another parent needs write
    // permission on the folder itself, so both are asked.
    if (probes.isWritable(folder) && probes.isWritable(path))
        return std::nullopt;
    return QStringLiteral("This account cannot write to ") + folder +
           QStringLiteral(", so Vok cannot replace itself there.");
}

// MARK: verification

void UpdateInstaller::verify(const QString& app, const QString& identifier, const QString& version,
                             const QList<QByteArray>& keys) {
    const QFileInfo info(app);
    if (info.isSymLink() || !info.isDir())
        throw InstallError::untrusted(QStringLiteral("It could not be read as an app."));
    // Without a key of the right length no signature could be accepted, so this stops before any
    // file is read and gives its own message.
    if (std::none_of(keys.begin(), keys.end(), [](const QByteArray& k) { return k.size() == 32; }))
        throw InstallError::untrusted(QStringLiteral("The signing rule could not be built."));

    const auto resources = readSignatureFile(app, kCodeResourcesPath);
    const auto signature = readSignatureFile(app, kCodeSignaturePath);
    if (!resources || !signature)
        throw InstallError::untrusted(QStringLiteral("It is not signed."));
    // The signature is checked over the raw bytes before they are parsed, and the same buffer is
    // parsed afterwards, so the list used below is the one that was signed.
    if (!verifyEd25519(*resources, *signature, keys))
        throw InstallError::untrusted(
            QStringLiteral("Its signature is not valid or was not made with Vok's key."));
    CodeResources sealed;
    try {
        sealed = CodeResources::fromJson(*resources);
    } catch (const DecodingError&) {
        throw InstallError::untrusted(QStringLiteral("Its signature could not be read."));
    }
    // A valid signature is not enough: a different app signed with the same key is turned away
    // here by its identifier.
    if (sealed.identifier != identifier || sealed.team != teamID())
        throw InstallError::untrusted(QStringLiteral("It is signed as ") + sealed.identifier +
                                      QStringLiteral(" of team ") + sealed.team +
                                      QStringLiteral(", which is not Vok."));

    FolderContents found;
    try {
        found = scanFolder(app);
    } catch (const SigningError&) {
        throw InstallError::untrusted(QStringLiteral("It could not be read as an app."));
    }
    if (const auto difference = firstDifference(app, sealed, found))
        throw InstallError::untrusted(*difference);

    // Read only after the folder matched its signed list. The versions are compared as text, so
    // "2.0" and "2.0.0" differ, and an older signed app offered as a new one is refused.
    const QString foundVersion = bundleVersion(app);
    if (foundVersion != version)
        throw InstallError::wrongVersion(version, foundVersion);
}

// MARK: install

QString UpdateInstaller::download(const QUrl& package, const QString& workFolder) const {
    const QString path = workFolder + QStringLiteral("/Vok.tar.xz");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw InstallError::download(file.errorString() + QStringLiteral("."));
    const FetchResult answer = fetch(m_session, package, file, m_limits.packageBytes);
    // Buffered bytes may fail to reach the disk only now. The result is kept and judged last, so
    // that a network or server failure is reported first.
    const bool flushed = file.flush();
    file.close();
    if (answer.failure)
        throw InstallError::download(*answer.failure);
    // A missing status becomes 0, which lies outside 200 to 299 and is refused with the rest.
    const int status = answer.status.value_or(0);
    if (status < 200 || status > 299)
        throw InstallError::download(m_server.domain + QStringLiteral(" answered ") +
                                     QString::number(status) + QStringLiteral("."));
    // This test exists to name the foreign host in the message. The next one puts the whole final
    // address to the server's own rule, including one with no host, which passes here.
    const QString host = answer.finalUrl.host().toLower();
    if (!host.isEmpty() && !m_server.allowedHosts.contains(host))
        throw InstallError::download(QStringLiteral("It was redirected to ") + host +
                                     QStringLiteral("."));
    if (!m_server.isAllowed(answer.finalUrl))
        throw InstallError::download(QStringLiteral("It is not on ") + m_server.domain +
                                     QStringLiteral("."));
    // The cap comes last: a long error page or a foreign answer is named for what it is.
    if (answer.tooLarge)
        throw InstallError::download(
            QStringLiteral("It is larger than %1 MB.").arg(m_limits.packageBytes / (1024 * 1024)));
    if (!flushed)
        throw InstallError::download(file.errorString() + QStringLiteral("."));
    return path;
}

void UpdateInstaller::install(const UpdateChecker::Available& update, const QString& app) const {
    const QString appPath = normalizedPath(app);
    // Asked before anything is downloaded, so an app that cannot be replaced costs no transfer.
    if (const auto problem = problemReplacing(appPath, m_probes))
        throw InstallError::cannotReplace(*problem);
    if (!m_server.isAllowed(update.package))
        throw InstallError::download(QStringLiteral("It is not on ") + m_server.domain +
                                     QStringLiteral("."));

    const QString temporary =
        m_temporaryFolder.isEmpty() ? QDir::tempPath() : normalizedPath(m_temporaryFolder);
    const QString work = temporary + QStringLiteral("/Vok-update-") + newUuidString();
    // Mode 0700 keeps other accounts out of the work folder. mkdir also fails if the name is
    // taken, so the folder is known to be new.
    if (!QDir().mkpath(temporary) || ::mkdir(QFile::encodeName(work).constData(), 0700) != 0)
        throw FileError(QStringLiteral("Could not create the folder ") + work +
                        QStringLiteral(": ") + systemMessage(errno) + QStringLiteral("."));
    // Set only once the folder exists. Guards run in reverse order of declaration, so this one
    // comes last.
    const auto removeWork = qScopeGuard([&] { removeTree(work); });

    const QString package = download(update.package, work);

    const QString unpacked = work + QStringLiteral("/unpacked");
    if (::mkdir(QFile::encodeName(unpacked).constData(), 0700) != 0)
        throw FileError(QStringLiteral("Could not create the folder ") + unpacked +
                        QStringLiteral(": ") + systemMessage(errno) + QStringLiteral("."));
    try {
        extractPackage(package, unpacked, m_limits.unpacked);
    } catch (const PackageError& error) {
        // The unpacking may have stopped halfway, and the guard for this folder is not set yet.
        removeTree(unpacked);
        throw InstallError::mount(error.description());
    }
    // The unpacked package goes before the work folder.
    const auto detach = qScopeGuard([&] { removeTree(unpacked); });

    std::error_code error;
    std::vector<QString> names;
    for (fs::directory_iterator it(QFile::encodeName(unpacked).toStdString(), error), end;
         !error && it != end; it.increment(error))
        names.push_back(QFile::decodeName(it->path().filename().c_str()));
    if (error)
        throw FileError(QStringLiteral("Could not read the folder ") + unpacked +
                        QStringLiteral(": ") + QString::fromStdString(error.message()) +
                        QStringLiteral("."));
    // A directory is listed in no particular order, so sorting makes the choice repeatable when
    // several names match. The length test rejects a bare ".app", which has exactly four
    // characters.
    std::sort(names.begin(), names.end());
    const auto appName = std::find_if(names.begin(), names.end(), [](const QString& name) {
        return name.size() > 4 && name.endsWith(QStringLiteral(".app"));
    });
    if (appName == names.end())
        throw InstallError::noApp();
    const QString newApp = unpacked + u'/' + *appName;
    // Checked before the copy, so an app that fails is not placed beside the installed one.
    verify(newApp, bundleIdentifier(), update.manifest.version, m_keys);

    // The staging folder lies beside the installed app, so the swap stays on one file system.
    QByteArray pattern = QFile::encodeName(QFileInfo(appPath).absolutePath() +
                                           QStringLiteral("/.Vok-update-XXXXXX"));
    // mkdtemp writes the chosen name over the X's in the buffer, so afterwards the pattern holds
    // the real path. The folder is made with mode 0700.
    if (!::mkdtemp(pattern.data()))
        throw InstallError::install(QStringLiteral("Could not make a folder beside ") + appPath +
                                    QStringLiteral(": ") + systemMessage(errno) +
                                    QStringLiteral("."));
    const QString replacement = QFile::decodeName(pattern);
    // Runs after a successful swap too, and takes along whatever the swap left in this folder.
    const auto removeReplacement = qScopeGuard([&] { removeTree(replacement); });

    // The copy takes the installed folder's name, not the package's, so an app the user has
    // renamed keeps its name.
    const QString staging = replacement + u'/' + QFileInfo(appPath).fileName();
    copyApp(newApp, staging);
    // The copy is what goes live, so it is checked in its own right: a file altered in the work
    // folder after the first check, or damaged in copying, is caught here.
    verify(staging, bundleIdentifier(), update.manifest.version, m_keys);

    try {
        // The third path lies inside the staging folder, so anything put there is removed by the
        // guard above.
        swapFolders(staging, appPath, replacement + QStringLiteral("/previous"));
    } catch (const std::system_error& failure) {
        throw InstallError::install(QString::fromStdString(failure.code().message()) +
                                    QStringLiteral("."));
    }
}

} // namespace vok

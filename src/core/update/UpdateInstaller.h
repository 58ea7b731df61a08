#pragma once

#include "support/Error.h"
#include "update/PackageArchive.h"
#include "update/UpdateChecker.h"
#include "update/UpdateServer.h"
#include "update/UpdateSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace vok {

// Puts a newer version in place of the installed Vok.app folder: downloads the package,
// unpacks it in a private work folder, checks the app's signature and version, copies it
// beside the installed app, checks the copy again and swaps it in atomically. The work folder,
// the unpacked package and the staging copy never outlive the install.
class UpdateInstaller {
public:
    class InstallError : public Error {
    public:
        enum class Kind { cannotReplace, download, mount, untrusted, wrongVersion, install, noApp };

        // One of the replace test's answers.
        static InstallError cannotReplace(const QString& answer);
        static InstallError download(const QString& detail);
        // The package would not unpack.
        static InstallError mount(const QString& detail);
        static InstallError untrusted(const QString& detail);
        static InstallError wrongVersion(const QString& expected, const QString& found);
        static InstallError install(const QString& detail);
        static InstallError noApp();

        Kind kind() const { return m_kind; }
        // The detail or answer (empty for wrongVersion and noApp).
        const QString& detail() const { return m_detail; }
        const QString& expected() const { return m_expected; }
        const QString& found() const { return m_found; }
        bool operator==(const InstallError& other) const {
            return m_kind == other.m_kind && m_detail == other.m_detail &&
                   m_expected == other.m_expected && m_found == other.m_found;
        }

    private:
        InstallError(Kind kind, QString description, QString detail, QString expected = {},
                     QString found = {});
        Kind m_kind;
        QString m_detail;
        QString m_expected;
        QString m_found;
    };

    // The file system's own failure to make or list the work folder.
    using FileError = vok::FileError;

    // How the replace test looks at the disk. The real ones ask the kernel for the effective
    // user; tests pass their own (a root account can write anywhere).
    struct Probes {
        std::function<bool(const QString& path)> isOnReadOnlyVolume;
        std::function<bool(const QString& path)> isWritable;
        static Probes system();
    };

    struct Limits {
        // The largest download.
        qint64 packageBytes = qint64(512) * 1024 * 1024;
        PackageLimits unpacked;
    };

    // The identifier the new app must be signed with: "nl.tamwick.Vok".
    static QString bundleIdentifier();
    // The maker's team identifier (build setting VOK_UPDATE_TEAM_ID).
    static QString teamID();
    // The maker's Ed25519 public keys (build setting VOK_UPDATE_PUBLIC_KEYS).
    static QList<QByteArray> trustedKeys();
    // A 30 s wait for data, 300 s for the whole download, the system's certificates.
    static UpdateSession defaultSession();

    explicit UpdateInstaller(std::optional<UpdateSession> session = std::nullopt);

    void setServer(UpdateServer server) { m_server = std::move(server); }
    void setTrustedKeys(QList<QByteArray> keys) { m_keys = std::move(keys); }
    void setProbes(Probes probes) { m_probes = std::move(probes); }
    // Where the work folder is made; the system's temporary folder by default.
    void setTemporaryFolder(QString folder) { m_temporaryFolder = std::move(folder); }
    void setLimits(Limits limits) { m_limits = limits; }

    // Why the app folder at this path cannot replace itself, as a whole sentence, or nothing
    // when it can.
    static std::optional<QString> problemReplacing(const QString& app,
                                                   const Probes& probes = Probes::system());

    // Replaces the app folder at `app` with the update. Throws InstallError, or FileError
    // when the work folder cannot be made or read. Blocks while it downloads and copies: run
    // it off the main thread.
    void install(const UpdateChecker::Available& update, const QString& app) const;

    // Passes when the app folder is signed by one of the keys for this identifier and the
    // maker's team, holds exactly the signed files and links, every link stays inside it,
    // and its Info.json names exactly this version. Throws InstallError.
    static void verify(const QString& app, const QString& identifier, const QString& version,
                       const QList<QByteArray>& keys = trustedKeys());

private:
    QString download(const QUrl& package, const QString& workFolder) const;

    UpdateSession m_session;
    UpdateServer m_server = UpdateServer::maker();
    QList<QByteArray> m_keys = trustedKeys();
    Probes m_probes = Probes::system();
    QString m_temporaryFolder;
    Limits m_limits;
};

} // namespace vok

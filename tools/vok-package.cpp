// Signs an installed Vok.app folder with the maker's Ed25519 key and packs it as the tar.xz
// update package that the update server publishes.
//
//   vok-package --key <private-key.pem> [--team <TEAM>] <Vok.app> <package.tar.xz>
//
// Make a key once with `openssl genpkey -algorithm ed25519 -out vok-signing.pem` and keep it
// outside the repository; the tool prints the public key to put in VOK_UPDATE_PUBLIC_KEYS.

#include "support/Error.h"
#include "support/JsonRead.h"
#include "update/CodeSignature.h"
#include "update/PackageArchive.h"
#include "update/UpdateInstaller.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <iostream>

using namespace vok;

namespace {

int usage() {
    std::cerr << "usage: vok-package --key <private-key.pem> [--team <TEAM>] <Vok.app> "
                 "<package.tar.xz>\n";
    return 2;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                    file.errorString() + QStringLiteral("."));
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    QString keyPath;
    QString team = UpdateInstaller::teamID();
    QStringList paths;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if ((argument == u"--key" || argument == u"--team") && i + 1 < argc)
            (argument == u"--key" ? keyPath : team) = QString::fromLocal8Bit(argv[++i]);
        else if (argument.startsWith(u'-'))
            return usage();
        else
            paths.append(argument);
    }
    if (keyPath.isEmpty() || paths.size() != 2)
        return usage();
    const QString app = QFileInfo(paths[0]).absoluteFilePath();
    const QString package = paths[1];

    try {
        const QJsonObject info = parseJsonObject(readAll(app + QStringLiteral("/Info.json")));
        const QString identifier = requiredString(info, "CFBundleIdentifier");
        const QString version = requiredString(info, "CFBundleShortVersionString");
        const QByteArray key = readAll(keyPath);
        const QByteArray publicKey = ed25519PublicKey(key);

        signFolder(app, identifier, team, key);
        // What the installer will check, so a bad package never leaves the maker's desk.
        if (team == UpdateInstaller::teamID())
            UpdateInstaller::verify(app, UpdateInstaller::bundleIdentifier(), version, {publicKey});
        if (QFileInfo::exists(package) && !QFile::remove(package))
            throw Error(QStringLiteral("Could not replace ") + package + QStringLiteral("."));
        writePackage(app, package);

        std::cout << "Signed " << identifier.toStdString() << " " << version.toStdString()
                  << " for team " << team.toStdString() << " and wrote " << package.toStdString()
                  << ".\nPublic key: " << publicKey.toBase64().toStdString() << "\n";
        return 0;
    } catch (const Error& error) {
        std::cerr << error.description().toStdString() << "\n";
        return 1;
    }
}

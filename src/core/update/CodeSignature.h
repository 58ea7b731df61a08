#pragma once

#include "support/Error.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <map>

namespace vok {

// What an app folder holds, read without following links. Paths are relative, with "/".
struct FolderContents {
    struct File {
        // SHA-256 of the contents, lower-case hexadecimal.
        QString sha256;
        // Permission bits (0755).
        int mode = 0;
        bool operator==(const File&) const = default;
    };
    std::map<QString, File> files;
    // Link path to its target text.
    std::map<QString, QString> links;
    // Folders that hold nothing at all.
    QStringList emptyFolders;
    // Anything else: devices, pipes, sockets, names that are not UTF-8.
    QStringList others;
};

// The signed description of an app folder: its identifier, its maker's team, and every file
// (with hash and mode) and link (with target) in it, except the signature's own two files.
struct CodeResources {
    QString identifier;
    QString team;
    std::map<QString, FolderContents::File> files;
    std::map<QString, QString> links;

    bool operator==(const CodeResources&) const = default;

    // Compact JSON; these exact bytes are signed.
    QByteArray toJson() const;
    // Throws DecodingError.
    static CodeResources fromJson(const QByteArray& bytes);
};

// The signature's files inside an app folder.
inline constexpr auto kCodeSignatureFolder = "_CodeSignature";
inline constexpr auto kCodeResourcesPath = "_CodeSignature/CodeResources.json";
inline constexpr auto kCodeSignaturePath = "_CodeSignature/CodeResources.sig";

// A failure to read, seal or sign; description() is a whole sentence.
class SigningError : public Error {
public:
    using Error::Error;
};

// Reads the folder without following links, leaving out the signature's own two files.
// Throws SigningError when the folder cannot be read.
FolderContents scanFolder(const QString& folder);

// Whether a link at `linkPath` (relative to the app) with this target stays inside the app,
// judged on the text alone: relative, and never climbing above the app's folder.
bool linkStaysInside(const QString& linkPath, const QString& target);

// The folder's contents as CodeResources, for the maker's tool. Throws SigningError for what a
// package may not hold: an empty folder, a special file, a link that leads outside.
CodeResources sealFolder(const QString& folder, const QString& identifier, const QString& team);

// Signs with an Ed25519 private key in PEM form. Throws SigningError.
QByteArray signEd25519(const QByteArray& data, const QByteArray& privateKeyPem);
// The raw 32-byte public key of an Ed25519 private key in PEM form. Throws SigningError.
QByteArray ed25519PublicKey(const QByteArray& privateKeyPem);
// Whether one of the raw 32-byte public keys made this signature of the data.
bool verifyEd25519(const QByteArray& data, const QByteArray& signature,
                   const QList<QByteArray>& publicKeys);

// Writes the signature's two files into the app folder (sealing it first). Throws
// SigningError.
void signFolder(const QString& folder, const QString& identifier, const QString& team,
                const QByteArray& privateKeyPem);

} // namespace vok

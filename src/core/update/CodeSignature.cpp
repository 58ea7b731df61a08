/*
 * Describes an app folder as compact JSON, signs that JSON with Ed25519 and checks such signatures
 * against a list of raw public keys. signFolder runs the whole chain: sealFolder walks the folder
 * through scanFolder and refuses what cannot be sealed, toJson turns the result into bytes,
 * signEd25519 signs them, and both are written into the signature folder. The signature covers the
 * JSON and not the files themselves; the hashes inside the JSON tie the files to it. scanFolder
 * leaves out the two output files, so a signed folder can be signed again.
 */
#include "update/CodeSignature.h"

#include "support/JsonRead.h"
#include "support/JsonWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <filesystem>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace fs = std::filesystem;

namespace vok {

namespace {

QString fromNative(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}

// Bytes that are not valid UTF-8 decode to U+FFFD, which encodes back to different bytes, so the
// comparison fails. Such a name could not be told from the JSON.
bool isUtf8Name(const fs::path& path) {
    const QByteArray bytes = QByteArray::fromStdString(path.native());
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString sha256Hex(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SigningError(QStringLiteral("Could not read ") + path + QStringLiteral(": ") +
                           file.errorString() + QStringLiteral("."));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the open file piece by piece, so a large file is not held in memory whole.
    if (!hash.addData(&file))
        throw SigningError(QStringLiteral("Could not read ") + path + QStringLiteral("."));
    return QString::fromLatin1(hash.result().toHex());
}

// Pads to three octal digits after a literal 0: 0755 gives "0755" and 0044 gives "0044", the shape
// fromJson's pattern demands. Higher bits such as set-uid are masked off.
QString modeText(int mode) {
    return QStringLiteral("0%1").arg(mode & 0777, 3, 8, QLatin1Char('0'));
}

// These deleters let unique_ptr release OpenSSL objects on every way out, including the throws
// below.
struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxFree>;

// The BIO reads straight from the memory of `pem` without copying it, so `pem` must live until
// parsing is done. A failed BIO, unreadable text and a key of another kind all end in the same
// error.
Pkey readPrivateKey(const QByteArray& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), &BIO_free);
    Pkey key(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        throw SigningError(QStringLiteral("The key is not an Ed25519 private key in PEM form."));
    return key;
}

} // namespace

// Sorted keys and no pretty-printing keep the bytes the same for equal contents, which matters
// because the signature is made over the bytes and not over their meaning.
QByteArray CodeResources::toJson() const {
    JsonValue fileList = JsonValue::object();
    for (const auto& [path, file] : files) {
        JsonValue entry = JsonValue::object();
        entry.insert(QStringLiteral("mode"), modeText(file.mode));
        entry.insert(QStringLiteral("sha256"), file.sha256);
        fileList.insert(path, std::move(entry));
    }
    JsonValue linkList = JsonValue::object();
    for (const auto& [path, target] : links)
        linkList.insert(path, target);
    JsonValue root = JsonValue::object();
    root.insert(QStringLiteral("files"), std::move(fileList));
    root.insert(QStringLiteral("identifier"), identifier);
    root.insert(QStringLiteral("links"), std::move(linkList));
    root.insert(QStringLiteral("team"), team);
    return vok::toJson(root, JsonFormat{.pretty = false, .sortedKeys = true});
}

// Rebuilds what toJson wrote; a missing member or a malformed mode or hash throws, so no
// half-filled object is returned.
CodeResources CodeResources::fromJson(const QByteArray& bytes) {
    static const QRegularExpression modePattern(QStringLiteral("^0[0-7]{3}$"));
    static const QRegularExpression hashPattern(QStringLiteral("^[0-9a-f]{64}$"));
    const QJsonObject root = parseJsonObject(bytes);
    CodeResources resources;
    resources.identifier = requiredString(root, "identifier");
    resources.team = requiredString(root, "team");
    const QJsonObject fileList = requiredObject(root, "files");
    for (auto it = fileList.begin(); it != fileList.end(); ++it) {
        const QJsonObject entry = objectValue(it.value(), it.key());
        const QString mode = requiredString(entry, "mode");
        const QString hash = requiredString(entry, "sha256");
        if (!modePattern.match(mode).hasMatch() || !hashPattern.match(hash).hasMatch())
            throw DecodingError(QStringLiteral("The entry of ") + it.key() +
                                QStringLiteral(" is malformed."));
        // Base 8 turns "0755" into 493, the number scanFolder takes from the permission bits, so
        // the two File values can be compared directly.
        resources.files[it.key()] = {hash, mode.toInt(nullptr, 8)};
    }
    const QJsonObject linkList = requiredObject(root, "links");
    for (auto it = linkList.begin(); it != linkList.end(); ++it)
        resources.links[it.key()] = stringValue(it.value(), it.key());
    return resources;
}

FolderContents scanFolder(const QString& folder) {
    const fs::path root(QFile::encodeName(folder).toStdString());
    std::error_code error;
    // symlink_status looks at the path itself, so a link to a folder is refused as the root.
    const auto rootStatus = fs::symlink_status(root, error);
    if (error || !fs::is_directory(rootStatus))
        throw SigningError(folder + QStringLiteral(" is not a folder."));

    FolderContents contents;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    const fs::recursive_directory_iterator end;
    // A failed increment also turns the iterator into the end, so `error` is tested again after
    // the loop; otherwise a partial listing would pass for a complete one.
    for (; !error && it != end; it.increment(error)) {
        const fs::path& path = it->path();
        const QString relative = fromNative(path.lexically_relative(root));
        // Just these two exact paths are skipped. Any other file in the signature folder is listed
        // like the rest.
        if (relative == QLatin1StringView(kCodeResourcesPath) ||
            relative == QLatin1StringView(kCodeSignaturePath))
            continue;
        const auto status = it->symlink_status(error);
        if (error)
            break;
        // Tested before the type, since a name that cannot be written as text has no usable key in
        // the maps. A folder of this kind is not entered: everything below it would carry the same
        // bad name.
        if (!isUtf8Name(path.lexically_relative(root))) {
            contents.others.append(relative);
            if (fs::is_directory(status))
                it.disable_recursion_pending();
        } else if (fs::is_symlink(status)) {
            contents.links[relative] = fromNative(fs::read_symlink(path, error));
        } else if (fs::is_regular_file(status)) {
            contents.files[relative] = {sha256Hex(fromNative(path)),
                                        static_cast<int>(status.permissions()) & 0777};
        } else if (fs::is_directory(status)) {
            // A folder with contents is not recorded, as the paths of its contents imply it.
            // Folder permissions are not recorded either.
            if (fs::is_empty(path, error))
                contents.emptyFolders.append(relative);
        } else {
            contents.others.append(relative);
        }
        if (error)
            break;
    }
    if (error)
        throw SigningError(QStringLiteral("Could not read ") + folder + QStringLiteral(": ") +
                           QString::fromStdString(error.message()) + QStringLiteral("."));
    return contents;
}

// Example for the link "bin/run": "../lib/x" starts from [bin], drops to [] and ends at [lib, x],
// so it stays inside. "../../x" meets its second ".." with nothing left to remove and is refused.
bool linkStaysInside(const QString& linkPath, const QString& target) {
    if (target.isEmpty() || target.startsWith(u'/'))
        return false;
    QStringList parts = linkPath.split(u'/', Qt::SkipEmptyParts);
    // A relative target starts from the folder that holds the link, so the link's own name goes
    // first.
    if (!parts.isEmpty())
        parts.removeLast();
    for (const QString& part : target.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"..") {
            if (parts.isEmpty())
                return false;
            parts.removeLast();
        } else if (part != u".") {
            parts.append(part);
        }
    }
    return true;
}

CodeResources sealFolder(const QString& folder, const QString& identifier, const QString& team) {
    FolderContents contents = scanFolder(folder);
    if (!contents.others.isEmpty())
        throw SigningError(contents.others.first() +
                           QStringLiteral(" is neither a file, a folder nor a link."));
    // An empty folder leaves no trace in the files or links, so the signature could not vouch for
    // it.
    if (!contents.emptyFolders.isEmpty())
        throw SigningError(QStringLiteral("The folder ") + contents.emptyFolders.first() +
                           QStringLiteral(" is empty."));
    for (const auto& [path, target] : contents.links) {
        if (!linkStaysInside(path, target))
            throw SigningError(QStringLiteral("The link ") + path +
                               QStringLiteral(" leads outside the app."));
    }
    return CodeResources{identifier, team, std::move(contents.files), std::move(contents.links)};
}

QByteArray signEd25519(const QByteArray& data, const QByteArray& privateKeyPem) {
    const Pkey key = readPrivateKey(privateKeyPem);
    MdCtx ctx(EVP_MD_CTX_new());
    // Goes in as the room in the buffer and comes back as the bytes written; an Ed25519 signature
    // is 64 bytes long.
    std::size_t length = 64;
    QByteArray signature(64, Qt::Uninitialized);
    // The digest argument stays null because Ed25519 does its own hashing. It also needs the whole
    // message in one EVP_DigestSign call, not in updates.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(data.constData()),
                       static_cast<std::size_t>(data.size())) != 1)
        throw SigningError(QStringLiteral("Signing failed."));
    signature.resize(static_cast<qsizetype>(length));
    return signature;
}

QByteArray ed25519PublicKey(const QByteArray& privateKeyPem) {
    const Pkey key = readPrivateKey(privateKeyPem);
    std::size_t length = 32;
    QByteArray raw(32, Qt::Uninitialized);
    if (EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()),
                                    &length) != 1 ||
        length != 32)
        throw SigningError(QStringLiteral("The public key could not be read."));
    return raw;
}

// Returns false, without throwing, for a signature of the wrong length or an empty key list. A key
// that is the wrong size or cannot be loaded is passed over, so the keys after it still get their
// turn.
bool verifyEd25519(const QByteArray& data, const QByteArray& signature,
                   const QList<QByteArray>& publicKeys) {
    if (signature.size() != 64)
        return false;
    for (const QByteArray& raw : publicKeys) {
        if (raw.size() != 32)
            continue;
        Pkey key(EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.constData()),
            32));
        MdCtx ctx(EVP_MD_CTX_new());
        if (!key || !ctx ||
            EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
            continue;
        // Only 1 means a match; 0 (no match) and negative values (an error) both move on to the
        // next key.
        if (EVP_DigestVerify(ctx.get(),
                             reinterpret_cast<const unsigned char*>(signature.constData()), 64,
                             reinterpret_cast<const unsigned char*>(data.constData()),
                             static_cast<std::size_t>(data.size())) == 1)
            return true;
    }
    return false;
}

void signFolder(const QString& folder, const QString& identifier, const QString& team,
                const QByteArray& privateKeyPem) {
    // Sealing comes before mkpath: a newly made signature folder would still be empty, and
    // sealFolder refuses empty folders.
    const QByteArray json = sealFolder(folder, identifier, team).toJson();
    const QByteArray signature = signEd25519(json, privateKeyPem);
    if (!QDir(folder).mkpath(QLatin1StringView(kCodeSignatureFolder)))
        throw SigningError(QStringLiteral("Could not make the folder ") + folder +
                           QStringLiteral("/_CodeSignature."));
    const std::pair<const char*, const QByteArray*> outputs[] = {{kCodeResourcesPath, &json},
                                                                 {kCodeSignaturePath, &signature}};
    for (const auto& [name, bytes] : outputs) {
        // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves
        // an earlier file of that name as it was.
        QSaveFile file(folder + u'/' + QLatin1StringView(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size() ||
            !file.commit())
            throw SigningError(QStringLiteral("Could not write ") + file.fileName() +
                               QStringLiteral(": ") + file.errorString() + QStringLiteral("."));
    }
}

} // namespace vok

/*
 * Keeps typed settings in memory and mirrors them to a JSON file. Construction reads the file
 * once; after that reads are answered from memory, and each change updates memory first and then
 * goes through commit(), which rewrites the whole file. Two special states steer the writing: a
 * file that could not be read blocks saving until a new read succeeds, and content that is not a
 * JSON object is set aside before it is replaced. The public operations take the lock, while the
 * private helpers expect it to be held already and must not call a public one that locks, since
 * the mutex is not recursive.
 */
#include "platform/Defaults.h"

#include "platform/OwnerOnly.h"
#include "support/Error.h"
#include "support/Fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vok {
namespace {

// Each entry is stored as {"<kind>": value}; numbers are written as text so that 64-bit
// integers and doubles (even non-finite ones) survive exactly.
const QString kInteger = QStringLiteral("integer");
// These names are written to the file as they stand, so changing one makes entries saved earlier
// undecodable.
const QString kDouble = QStringLiteral("double");
const QString kBool = QStringLiteral("bool");
const QString kText = QStringLiteral("text");
const QString kData = QStringLiteral("data");

// The longest value, the smallest qint64, takes 20 characters, so the buffer cannot run out.
QString integerText(qint64 v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

QString doubleText(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, r.ptr - buf);
}

template <typename T>
std::optional<T> parseNumber(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    T value{};
    const auto r = std::from_chars(bytes.constData(), bytes.constData() + bytes.size(), value);
    // The whole text has to be a number: "12x", an empty text and a value out of range for the
    // type all count as absent.
    if (r.ec != std::errc() || r.ptr != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

// Reverses encodeEntry(). An object with no member or more than one is refused, as is a value
// whose JSON type does not suit its kind, such as a bare number under "integer".
std::optional<Defaults::Value> decodeEntry(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
    // Booleans are the one kind stored as a native JSON value; the others arrive as strings, which
    // the next check relies on.
    if (kind == kBool && v.isBool())
        return Defaults::Value(v.toBool());
    if (!v.isString())
        return std::nullopt;
    const QString s = v.toString();
    if (kind == kText)
        return Defaults::Value(s);
    if (kind == kInteger) {
        if (auto n = parseNumber<qint64>(s))
            return Defaults::Value(*n);
        return std::nullopt;
    }
    if (kind == kDouble) {
        if (auto n = parseNumber<double>(s))
            return Defaults::Value(*n);
        return std::nullopt;
    }
    if (kind == kData) {
        auto decoded =
            QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return Defaults::Value(*decoded);
    }
    return std::nullopt;
}

// The last branch takes whatever is left, which is QByteArray today. A type added to Value needs a
// branch here and a matching case in decodeEntry().
QJsonObject encodeEntry(const Defaults::Value& value) {
    return std::visit(
        [](const auto& v) -> QJsonObject {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, qint64>)
                return {{kInteger, integerText(v)}};
            else if constexpr (std::is_same_v<T, double>)
                return {{kDouble, doubleText(v)}};
            else if constexpr (std::is_same_v<T, bool>)
                return {{kBool, v}};
            else if constexpr (std::is_same_v<T, QString>)
                return {{kText, v}};
            else
                return {{kData, QString::fromLatin1(v.toBase64())}};
        },
        value);
}

QString unreadableMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Settings cannot be saved: the file %1 cannot be read (%2). Changes "
                          "are kept until Vok quits.")
        .arg(path, reason);
}

QString unwritableMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Settings cannot be saved to %1 (%2).").arg(path, reason);
}

} // namespace

QString Defaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vok/settings.json");
}

// The file is read on the first call, and every caller then shares the same store and lock.
std::shared_ptr<Defaults> Defaults::standard() {
    static const std::shared_ptr<Defaults> shared = std::make_shared<Defaults>(standardFilePath());
    return shared;
}

// The file path stays empty, which commit() takes as the sign that there is nothing to write.
Defaults::Defaults() = default;

Defaults::Defaults(QString filePath, OpenFunction open)
    : m_filePath(std::move(filePath))
    , m_open(std::move(open)) {
    if (!m_open)
        m_open = [](const char* path, int flags) { return ::open(path, flags); };
    QString error;
    // No lock is needed here, as no other thread can know the object yet. On failure the store
    // starts empty and remembers why, so writeError() has an answer before the first change.
    if (auto content = readFile(error)) {
        take(std::move(*content));
    } else {
        m_unreadable = true;
        m_writeError = error;
    }
}

// Changes no member, so a failed retry leaves the values in memory as they were. An empty result
// means the file is missing or holds nothing usable; only an absent one blocks writing.
std::optional<Defaults::FileContent> Defaults::readFile(QString& error) const {
    FileContent content;
    // Non-blocking, so a named pipe in the file's place cannot hang the open.
    const int fd = m_open(QFile::encodeName(m_filePath).constData(),
                          O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Only a missing file counts as empty. Any other failure means there may be settings that
        // a save would wipe out.
        if (errno == ENOENT)
            return content;
        error = unreadableMessage(m_filePath, systemMessage(errno));
        return std::nullopt;
    }
    const Fd closer(fd);

    struct stat status {};
    // Asks about the open descriptor rather than the path, so the answer concerns the very file
    // that is read below.
    if (::fstat(fd, &status) != 0) {
        error = unreadableMessage(m_filePath, systemMessage(errno));
        return std::nullopt;
    }
    if (!S_ISREG(status.st_mode)) {
        error = unreadableMessage(m_filePath, QStringLiteral("it is not a regular file"));
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal cut the read short before any byte arrived; trying again loses nothing.
            if (errno == EINTR)
                continue;
            error = unreadableMessage(m_filePath, systemMessage(errno));
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }

    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // An empty file ends up here too, since no text is not a JSON object.
    if (!doc.isObject()) {
        content.damaged = std::move(bytes);
        return content;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decodeEntry(it.value()))
            content.values.insert(it.key(), std::move(*value));
    }
    return content;
}

void Defaults::take(FileContent content) {
    m_values = std::move(content.values);
    m_damagedContent = std::move(content.damaged);
}

// Called with the lock held and the change already in m_values. On failure the change stays there,
// and since save() writes the whole map, the next successful commit carries it along.
bool Defaults::commit(const QString& key) {
    if (m_filePath.isEmpty())
        return true;
    if (m_unreadable) {
        // Noted before the retry, so a change made while the file stays unreadable is still known
        // when it opens again.
        m_pendingKeys.insert(key);
        QString error;
        auto content = readFile(error);
        if (!content) {
            m_writeError = error;
            return false;
        }
        // Readable again: what it holds stays, with this session's changes on top.
        for (const QString& changed : std::as_const(m_pendingKeys)) {
            // The current state of each pending key decides. If the file holds a=1 and b=2, and
            // this session removed a and set b to 3, the result has no a and b=3; keys not touched
            // here keep the file's value.
            const auto here = m_values.constFind(changed);
            if (here == m_values.cend())
                content->values.remove(changed);
            else
                content->values.insert(changed, *here);
        }
        // From here on memory holds the merged values, so even if the save below fails, the next
        // change can write them without reading the file again.
        take(std::move(*content));
        m_pendingKeys.clear();
        m_unreadable = false;
    }
    if (!save())
        return false;
    m_writeError.clear();
    return true;
}

// Returns false with the reason in m_writeError; clearing an old reason after success is left to
// commit().
bool Defaults::save() {
    QJsonObject root;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        root.insert(it.key(), encodeEntry(it.value()));
    const QFileInfo info(m_filePath);
    // Vok's own settings folder is tightened; another the file was put in only when made here.
    if (!OwnerOnly::makeFolder(info.absolutePath(), m_filePath == standardFilePath()
                                                        ? OwnerOnly::Existing::tighten
                                                        : OwnerOnly::Existing::keep)) {
        m_writeError = unwritableMessage(m_filePath, QStringLiteral("its folder cannot be made"));
        return false;
    }
    if (m_damagedContent) {
        // The first write replaces content we could not make sense of: keep it for the user.
        QSaveFile aside(m_filePath + QStringLiteral(".damaged"));
        if (!aside.open(QIODevice::WriteOnly) ||
            !aside.setPermissions(OwnerOnly::filePermissions) ||
            aside.write(*m_damagedContent) != m_damagedContent->size() || !aside.commit()) {
            m_writeError = unwritableMessage(m_filePath, aside.errorString());
            return false;
        }
        // Cleared once the copy is in place, so later saves do not write it again, even if the
        // main write below fails.
        m_damagedContent.reset();
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failure part way leaves
    // the old settings whole. The permissions are set before any content is written.
    QSaveFile file(m_filePath);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(OwnerOnly::filePermissions) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        m_writeError = unwritableMessage(m_filePath, file.errorString());
        return false;
    }
    return true;
}

QString Defaults::writeError() const {
    std::lock_guard lock(m_mutex);
    return m_writeError;
}

// Returns a copy made under the lock. The typed readers below work on that copy and so need no
// lock of their own; taking it there as well would deadlock.
std::optional<Defaults::Value> Defaults::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool Defaults::contains(const QString& key) const {
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

QStringList Defaults::keys() const {
    std::lock_guard lock(m_mutex);
    QStringList result = m_values.keys();
    // QHash has no stable order; sorting gives callers the same list each time.
    result.sort();
    return result;
}

std::optional<qint64> Defaults::integer(const QString& key) const {
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* i = std::get_if<qint64>(&*value))
        return *i;
    if (const auto* d = std::get_if<double>(&*value)) {
        // Only an exact conversion counts: 25.0 reads 25, 25.5 reads as absent.
        constexpr double kLimit = 9223372036854775808.0; // 2^63
        // The upper bound is exclusive because 2^63 is one more than the largest qint64, while
        // -2^63 fits exactly. Converting a double outside the range would be undefined behaviour.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= -kLimit && *d < kLimit)
            return static_cast<qint64>(*d);
    }
    return std::nullopt;
}

std::optional<double> Defaults::number(const QString& key) const {
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* d = std::get_if<double>(&*value))
        return *d;
    // Integers beyond 2^53 may be rounded here, as a double cannot hold them all; integer()
    // returns them exactly.
    if (const auto* i = std::get_if<qint64>(&*value))
        return static_cast<double>(*i);
    return std::nullopt;
}

std::optional<bool> Defaults::boolean(const QString& key) const {
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* b = std::get_if<bool>(&*value))
        return *b;
    return std::nullopt;
}

std::optional<QString> Defaults::string(const QString& key) const {
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* s = std::get_if<QString>(&*value))
        return *s;
    return std::nullopt;
}

std::optional<QByteArray> Defaults::data(const QString& key) const {
    const auto value = object(key);
    if (!value)
        return std::nullopt;
    if (const auto* d = std::get_if<QByteArray>(&*value))
        return *d;
    return std::nullopt;
}

// A value already stored under the key is replaced, whatever its kind. The lock is held through
// the disk write, so readers wait until it is done.
bool Defaults::set(const QString& key, Value value) {
    std::lock_guard lock(m_mutex);
    m_values.insert(key, std::move(value));
    return commit(key);
}

bool Defaults::remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    // A file that could not be read may still hold the key.
    if (m_values.remove(key) == 0 && !m_unreadable)
        return true;
    return commit(key);
}

} // namespace vok

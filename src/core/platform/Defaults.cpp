#include "platform/Defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <charconv>
#include <cmath>

namespace vok {
namespace {

// Each entry is stored as {"<kind>": value}; numbers are written as text so that 64-bit
// integers and doubles (even non-finite ones) survive exactly.
const QString kInteger = QStringLiteral("integer");
const QString kDouble = QStringLiteral("double");
const QString kBool = QStringLiteral("bool");
const QString kText = QStringLiteral("text");
const QString kData = QStringLiteral("data");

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
    if (r.ec != std::errc() || r.ptr != bytes.constData() + bytes.size())
        return std::nullopt;
    return value;
}

std::optional<Defaults::Value> decodeEntry(const QJsonValue& json) {
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject o = json.toObject();
    if (o.size() != 1)
        return std::nullopt;
    const QString kind = o.begin().key();
    const QJsonValue v = o.begin().value();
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

} // namespace

QString Defaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Vok/settings.json");
}

std::shared_ptr<Defaults> Defaults::standard() {
    static const std::shared_ptr<Defaults> shared = std::make_shared<Defaults>(standardFilePath());
    return shared;
}

Defaults::Defaults() = default;

Defaults::Defaults(QString filePath)
    : m_filePath(std::move(filePath)) {
    load();
}

void Defaults::load() {
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        m_keepDamagedFile = true;
        return;
    }
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto value = decodeEntry(it.value()))
            m_values.insert(it.key(), std::move(*value));
    }
}

bool Defaults::save() {
    if (m_filePath.isEmpty())
        return true;
    QJsonObject root;
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        root.insert(it.key(), encodeEntry(it.value()));
    const QFileInfo info(m_filePath);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    if (m_keepDamagedFile) {
        // The first write would replace a file we could not read: keep it for the user.
        const QString aside = m_filePath + QStringLiteral(".damaged");
        QFile::remove(aside);
        QFile::copy(m_filePath, aside);
        m_keepDamagedFile = false;
    }
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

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

void Defaults::set(const QString& key, Value value) {
    std::lock_guard lock(m_mutex);
    m_values.insert(key, std::move(value));
    save();
}

void Defaults::remove(const QString& key) {
    std::lock_guard lock(m_mutex);
    if (m_values.remove(key) == 0)
        return;
    save();
}

} // namespace vok

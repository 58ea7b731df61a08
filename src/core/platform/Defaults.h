#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <variant>

namespace vok {

// The user's typed key-value store. Integers, doubles, booleans, text and data are kept
// apart, so the text "25" and the number 25 read differently. A file-backed store keeps a
// JSON file that is rewritten atomically on every change; an in-memory one keeps nothing.
// Thread-safe: every operation holds the store's own lock.
class Defaults {
public:
    using Value = std::variant<qint64, double, bool, QString, QByteArray>;

    // The user's own store: ~/.config/Vok/settings.json.
    static std::shared_ptr<Defaults> standard();
    static QString standardFilePath();

    // A store kept only in memory (tests, a store that must not survive).
    Defaults();
    // A store kept in the given file; a missing file reads as empty, and so does an
    // unreadable one (entries that cannot be read are left out; a file that is not a JSON
    // object is copied to "<file>.damaged" before it is first replaced).
    explicit Defaults(QString filePath);

    Defaults(const Defaults&) = delete;
    Defaults& operator=(const Defaults&) = delete;

    QString filePath() const { return m_filePath; }

    // The stored value of any kind, or absent.
    std::optional<Value> object(const QString& key) const;
    bool contains(const QString& key) const;
    QStringList keys() const;

    // Typed reads: absent when the key is missing or holds another kind. An integer read
    // also takes a stored double that converts exactly.
    std::optional<qint64> integer(const QString& key) const;
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;

    // Each write reaches the file before it returns; a file that cannot be written is not
    // reported (the value is kept in memory and written with the next change).
    void set(const QString& key, Value value);
    void setInteger(const QString& key, qint64 value) { set(key, Value(value)); }
    void setDouble(const QString& key, double value) { set(key, Value(value)); }
    void setBool(const QString& key, bool value) { set(key, Value(value)); }
    void setString(const QString& key, const QString& value) { set(key, Value(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, Value(value)); }
    void remove(const QString& key);

private:
    void load();
    bool save();

    mutable std::mutex m_mutex;
    QString m_filePath;
    QHash<QString, Value> m_values;
    bool m_keepDamagedFile = false;
};

} // namespace vok

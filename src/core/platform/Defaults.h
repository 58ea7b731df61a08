#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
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
    // Opens the file as open(2) does: the seam through which tests make it unreadable.
    using OpenFunction = std::function<int(const char* path, int flags)>;

    // The user's own store: ~/.config/Vok/settings.json.
    static std::shared_ptr<Defaults> standard();
    static QString standardFilePath();

    // A store kept only in memory (tests, a store that must not survive).
    Defaults();
    // A store kept in the given file. A missing file reads as empty; entries that cannot be
    // decoded are left out; content that is not a JSON object is copied to "<file>.damaged"
    // before it is first replaced. A file that exists but cannot be read (no permission, an
    // I/O error, not a regular file) is never replaced: values live in memory and every write
    // is refused until the file reads again, when the changes made meanwhile are laid over
    // what it holds.
    explicit Defaults(QString filePath, OpenFunction open = {});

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

    // Each change reaches the file before it returns. False when it could not (writeError
    // says why): the value is kept in memory and written with the next change that can be.
    bool set(const QString& key, Value value);
    bool setInteger(const QString& key, qint64 value) { return set(key, Value(value)); }
    bool setDouble(const QString& key, double value) { return set(key, Value(value)); }
    bool setBool(const QString& key, bool value) { return set(key, Value(value)); }
    bool setString(const QString& key, const QString& value) { return set(key, Value(value)); }
    bool setData(const QString& key, const QByteArray& value) { return set(key, Value(value)); }
    bool remove(const QString& key);

    // Why changes are not reaching the file, as a sentence; empty while they are.
    QString writeError() const;

private:
    struct FileContent {
        QHash<QString, Value> values;
        std::optional<QByteArray> damaged; // the bytes, when they are not a JSON object
    };

    // What the file holds (nothing when it is missing); absent, with the reason in `error`,
    // when it exists but cannot be read.
    std::optional<FileContent> readFile(QString& error) const;
    void take(FileContent content);
    // Writes the store after a change of `key`, first reading the file again if it could not
    // be read before.
    bool commit(const QString& key);
    bool save();

    mutable std::mutex m_mutex;
    QString m_filePath;
    OpenFunction m_open;
    QHash<QString, Value> m_values;
    std::optional<QByteArray> m_damagedContent;
    bool m_unreadable = false;
    QSet<QString> m_pendingKeys; // changed while the file could not be read
    QString m_writeError;
};

} // namespace vok

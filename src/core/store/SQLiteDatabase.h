#pragma once

#include "support/Error.h"

#include <QHash>
#include <QList>
#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace vok {

// One open connection to one SQLite database file (or ":memory:").
// Statements are compiled once per connection and kept for reuse, keyed by their text.
// Not locked itself: its one owner (the entry store) runs one operation at a time.
class SQLiteDatabase {
public:
    class Error : public vok::Error {
    public:
        explicit Error(QString message)
            : vok::Error(message)
            , m_message(std::move(message)) {}
        const QString& message() const { return m_message; }

    private:
        QString m_message;
    };

    // A value bound to a numbered parameter.
    class Value {
    public:
        enum class Kind { integer, real, text, null };

        Value()
            : m_value(std::monostate{}) {}
        Value(std::nullptr_t)
            : m_value(std::monostate{}) {}
        // Any whole number binds as a 64-bit integer; a yes or no says Value::boolean.
        template <std::integral T>
        requires(!std::same_as<T, bool>) Value(T v)
            : m_value(static_cast<std::int64_t>(v)) {}
        Value(bool) = delete;
        Value(double v)
            : m_value(v) {}
        Value(const QString& v)
            : m_value(v) {}
        Value(const char*) = delete; // say QStringLiteral: no guessing at encodings
        // An absent moment binds as NULL.
        Value(const std::optional<double>& v)
            : m_value(v ? Storage(*v) : Storage(std::monostate{})) {}

        static Value boolean(bool v) { return Value(v ? 1 : 0); }

        Kind kind() const { return static_cast<Kind>(m_value.index()); }
        bool operator==(const Value&) const = default;

    private:
        friend class SQLiteDatabase;
        using Storage = std::variant<std::int64_t, double, QString, std::monostate>;
        Storage m_value;
    };

    // The current row of a running query; valid only inside the mapping call.
    class Row {
    public:
        QString text(int column) const;         // NULL reads as ""
        double real(int column) const;          // NULL reads as 0
        std::int64_t integer(int column) const; // NULL reads as 0
        bool isNull(int column) const;
        std::optional<double> optionalReal(int column) const; // NULL reads as absent
        // Raw UTF-8 bytes of a text column, valid until the next column call or step.
        std::string_view utf8(int column) const;

    private:
        friend class SQLiteDatabase;
        explicit Row(sqlite3_stmt* statement)
            : m_statement(statement) {}
        sqlite3_stmt* m_statement;
    };

    enum class Access { readWrite, readOnly };

    // Opens or creates the file read-write without SQLite's own locking, gives a new file
    // 16 KiB pages, then turns on WAL,
    // foreign keys, a 3000 ms busy time-out and full synchronous commits, turns memory mapping
    // off and keeps up to 8 MiB of pages in memory. Read only, it opens an existing file that
    // SQLite itself keeps from being written, and changes nothing about it.
    explicit SQLiteDatabase(const QString& path, Access access = Access::readWrite);
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Runs a script of statements without parameters.
    void execute(const QString& script);

    // Runs one statement with ?1, ?2, ... bound, stepping it once; a first row counts as success.
    void run(const QString& sql, const QList<Value>& values = {});

    // Runs one statement and maps every row, in order.
    template <typename T, typename Map>
    QList<T> query(const QString& sql, const QList<Value>& values, Map&& map) {
        QList<T> result;
        forEachRow(sql, values, [&](const Row& row) {
            result.append(map(row));
            return true;
        });
        return result;
    }

    // Runs one statement and hands each row to the visitor until it returns false.
    void forEachRow(const QString& sql, const QList<Value>& values,
                    const std::function<bool(const Row&)>& visit);

    // Runs a read that visits every page once with only a few pages kept in memory (dropping
    // the ones cached before), then gives the cache its size back: such a read would
    // otherwise fill the whole cache, in memory held afterwards, with pages it never needs
    // again.
    void withSmallPageCache(const std::function<void()>& read);

    // Runs the work between "BEGIN IMMEDIATE;" and "COMMIT;"; rolls back and rethrows on failure.
    void transaction(const std::function<void()>& work);
    // Runs the work inside the transaction under way as one part of it: undone alone and
    // rethrown on failure, kept or undone with the rest when the transaction ends.
    void savepoint(const std::function<void()>& work);

    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    int changes() const;
    // Rows this connection has inserted, updated or deleted since it was opened.
    std::int64_t totalChanges() const;
    // Differs from an earlier reading whenever another connection has committed a change to
    // the database in between; this connection's own commits leave it alone.
    std::int64_t dataVersion();

    sqlite3* handle() const { return m_handle; }

    // Test seam: called with the text of each statement or script before it runs; what it
    // throws fails that statement, so a test can stop work at any point as a crash would.
    using StatementHook = std::function<void(const QString& sql)>;
    void setStatementHook(StatementHook hook) { m_statementHook = std::move(hook); }

private:
    // Compiles the statement, or takes the cached one; `owned` tells whether the caller must
    // finalize it (a one-off copy of a statement already running).
    sqlite3_stmt* compile(const QString& sql, bool& owned);
    void bind(sqlite3_stmt* statement, const QList<Value>& values);
    QString lastErrorMessage() const;

    void close();

    sqlite3* m_handle = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
    StatementHook m_statementHook;
};

} // namespace vok

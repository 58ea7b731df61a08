#include "store/SQLiteDatabase.h"

#include "store/SearchIndex.h"
#include "store/TextInterner.h"

#include <sqlite3.h>

#include <QScopeGuard>

namespace vok {
namespace {

QString fromUtf8(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

// A statement in use: a cached one is reset afterwards (releasing its locks and keeping it
// for the next call), a one-off one is finalized.
class ActiveStatement {
public:
    ActiveStatement(sqlite3_stmt* statement, bool owned)
        : m_statement(statement)
        , m_owned(owned) {}
    ~ActiveStatement() {
        if (m_owned) {
            sqlite3_finalize(m_statement);
        } else {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    ActiveStatement(const ActiveStatement&) = delete;
    ActiveStatement& operator=(const ActiveStatement&) = delete;
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement;
    bool m_owned;
};

} // namespace

// --- Row ---

QString SQLiteDatabase::Row::text(int column) const {
    const std::string_view bytes = utf8(column);
    if (!bytes.data())
        return QString();
    return decodedUtf8(bytes);
}

std::string_view SQLiteDatabase::Row::utf8(int column) const {
    // The text and its length from one call into the statement: reading many rows, the calls
    // cost as much as the reading. The value is the statement's own and read at once, on the
    // connection's one thread.
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
    if (!bytes)
        return {};
    return std::string_view(bytes, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

double SQLiteDatabase::Row::real(int column) const {
    return sqlite3_column_double(m_statement, column);
}

std::int64_t SQLiteDatabase::Row::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

bool SQLiteDatabase::Row::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

std::optional<double> SQLiteDatabase::Row::optionalReal(int column) const {
    sqlite3_value* value = sqlite3_column_value(m_statement, column);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return sqlite3_value_double(value);
}

// --- Connection ---

SQLiteDatabase::SQLiteDatabase(const QString& path, Access access) {
    const QByteArray utf8Path = path.toUtf8();
    sqlite3* handle = nullptr;
    const bool readOnly = access == Access::readOnly;
    // No lock inside SQLite: the connection has one owner that runs one operation at a time
    // (the entry store, under its own mutex; the search cache's change hook runs inside those
    // operations), and a serialized connection would lock again on every column read.
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
        SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(utf8Path.constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK || !handle) {
        const QString reason =
            handle ? fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unknown error");
        if (handle)
            sqlite3_close_v2(handle);
        throw Error(QStringLiteral("Could not open ") + path + QStringLiteral(": ") + reason);
    }
    m_handle = handle;
    // Writing a session runs the search index's triggers, which call these.
    SearchIndex::addFunctions(handle);
    // Waits out another connection's brief hold on the file before the first statement: a
    // connection that closes checkpoints under an exclusive lock, and books opened in that
    // moment must not fail (a switch would then track into memory).
    sqlite3_busy_timeout(handle, 3000);
    try {
        if (!readOnly) {
            // A new file gets 16 KiB pages: reading a long history then takes a quarter of the
            // file reads, each a system call, for larger log writes per commit. The size is
            // fixed once the file has its first table, so earlier files keep theirs.
            execute(QStringLiteral("PRAGMA page_size = 16384;"));
            execute(QStringLiteral("PRAGMA journal_mode = WAL;"));
            execute(QStringLiteral("PRAGMA foreign_keys = ON;"));
            // A commit is on the disk before it returns: a power cut loses no session that was
            // saved, at the price of one flush of the log per commit.
            execute(QStringLiteral("PRAGMA synchronous = FULL;"));
        }
        // No memory map: a file cut short by another process must read as an error, whereas
        // touching a mapped page past its end kills the program with SIGBUS.
        execute(QStringLiteral("PRAGMA mmap_size = 0;"));
        // Up to 8 MiB of pages stay in memory: a year of sessions read again (the history's
        // totals) then costs no file reads, where the 2 MiB default holds a few months.
        execute(QStringLiteral("PRAGMA cache_size = -8192;"));
    } catch (...) {
        close();
        throw;
    }
}

SQLiteDatabase::~SQLiteDatabase() {
    close();
}

void SQLiteDatabase::close() {
    for (sqlite3_stmt* statement : std::as_const(m_statements))
        sqlite3_finalize(statement);
    m_statements.clear();
    if (m_handle)
        sqlite3_close_v2(m_handle);
    m_handle = nullptr;
}

QString SQLiteDatabase::lastErrorMessage() const {
    return fromUtf8(sqlite3_errmsg(m_handle));
}

int SQLiteDatabase::changes() const {
    return sqlite3_changes(m_handle);
}

std::int64_t SQLiteDatabase::totalChanges() const {
    return sqlite3_total_changes64(m_handle);
}

std::int64_t SQLiteDatabase::dataVersion() {
    std::int64_t version = 0;
    forEachRow(QStringLiteral("PRAGMA data_version;"), {}, [&](const Row& row) {
        version = row.integer(0);
        return false;
    });
    return version;
}

void SQLiteDatabase::execute(const QString& script) {
    if (m_statementHook)
        m_statementHook(script);
    char* reported = nullptr;
    const int rc = sqlite3_exec(m_handle, script.toUtf8().constData(), nullptr, nullptr, &reported);
    if (rc == SQLITE_OK)
        return;
    const QString message = reported ? fromUtf8(reported) : lastErrorMessage();
    sqlite3_free(reported);
    throw Error(message);
}

sqlite3_stmt* SQLiteDatabase::compile(const QString& sql, bool& owned) {
    const auto cached = m_statements.constFind(sql);
    if (cached != m_statements.constEnd() && !sqlite3_stmt_busy(*cached)) {
        owned = false;
        return *cached;
    }
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_handle, utf8.constData(), -1, &statement, nullptr);
    if (rc != SQLITE_OK || !statement) {
        const QString message =
            lastErrorMessage() + QStringLiteral(" (in: ") + sql + QStringLiteral(")");
        sqlite3_finalize(statement);
        throw Error(message);
    }
    // A statement already running (a nested use of the same text) gets a one-off copy.
    owned = cached != m_statements.constEnd();
    if (!owned)
        m_statements.insert(sql, statement);
    return statement;
}

void SQLiteDatabase::bind(sqlite3_stmt* statement, const QList<Value>& values) {
    int index = 1;
    for (const Value& value : values) {
        int rc = SQLITE_OK;
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::int64_t>) {
                    rc = sqlite3_bind_int64(statement, index, v);
                } else if constexpr (std::is_same_v<T, double>) {
                    rc = sqlite3_bind_double(statement, index, v);
                } else if constexpr (std::is_same_v<T, QString>) {
                    // The explicit length keeps text after an embedded NUL.
                    const QByteArray utf8 = v.toUtf8();
                    rc = sqlite3_bind_text64(statement, index, utf8.constData(),
                                             static_cast<sqlite3_uint64>(utf8.size()),
                                             SQLITE_TRANSIENT, SQLITE_UTF8);
                } else {
                    rc = sqlite3_bind_null(statement, index);
                }
            },
            value.m_value);
        if (rc != SQLITE_OK)
            throw Error(lastErrorMessage());
        ++index;
    }
}

void SQLiteDatabase::run(const QString& sql, const QList<Value>& values) {
    forEachRow(sql, values, [](const Row&) { return false; });
}

void SQLiteDatabase::forEachRow(const QString& sql, const QList<Value>& values,
                                const std::function<bool(const Row&)>& visit) {
    if (m_statementHook)
        m_statementHook(sql);
    bool owned = false;
    sqlite3_stmt* raw = compile(sql, owned);
    const ActiveStatement statement(raw, owned);
    bind(raw, values);

    const Row row(raw);
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_ROW) {
            if (!visit(row))
                return;
            continue;
        }
        if (rc == SQLITE_DONE)
            return;
        throw Error(lastErrorMessage());
    }
}

void SQLiteDatabase::withSmallPageCache(const std::function<void()>& read) {
    std::int64_t size = 0;
    forEachRow(QStringLiteral("PRAGMA cache_size;"), {}, [&](const Row& row) {
        size = row.integer(0);
        return false;
    });
    execute(QStringLiteral("PRAGMA cache_size = -256;"));
    const auto restore = qScopeGuard([&] {
        try {
            execute(QStringLiteral("PRAGMA cache_size = ") + QString::number(size) +
                    QStringLiteral(";"));
        } catch (...) {
            // A smaller cache only costs time.
        }
    });
    read();
}

void SQLiteDatabase::transaction(const std::function<void()>& work) {
    execute(QStringLiteral("BEGIN IMMEDIATE;"));
    try {
        work();
        execute(QStringLiteral("COMMIT;"));
    } catch (...) {
        try {
            execute(QStringLiteral("ROLLBACK;"));
        } catch (...) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
}

void SQLiteDatabase::savepoint(const std::function<void()>& work) {
    execute(QStringLiteral("SAVEPOINT part;"));
    try {
        work();
        execute(QStringLiteral("RELEASE part;"));
    } catch (...) {
        try {
            execute(QStringLiteral("ROLLBACK TO part; RELEASE part;"));
        } catch (...) {
            // The first failure is the one worth reporting.
        }
        throw;
    }
}

} // namespace vok

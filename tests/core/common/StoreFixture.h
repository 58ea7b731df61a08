/*
 * Gives store tests a store on a temporary file, a clock set by hand, Amsterdam dates and a raw
 * SQLite connection to look behind the store's back. A test typically makes a TempStore, and hands
 * its path to a RawConnection once the file exists.
 */
#pragma once

#include "common/Records.h"
#include "store/EntryStore.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTime>
#include <QTimeZone>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

namespace vok::testing {

// A second, plain connection to a store's file: counts rows and installs triggers that make
// chosen writes fail for real inside SQLite.
class RawConnection {
public:
    explicit RawConnection(const QString& path) {
        // Without SQLITE_OPEN_CREATE a missing file is an error rather than a new empty database,
        // so the store has to create the file first.
        sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        // Waits up to three seconds for a lock the store holds before a statement fails as busy.
        sqlite3_busy_timeout(m_db, 3000);
    }
    ~RawConnection() { sqlite3_close_v2(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // ASSERT_EQ needs a void function and returns from this one alone: after a failure the calling
    // test runs on unless it checks for it.
    void exec(const char* sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
        ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
        sqlite3_free(message);
    }

    // Reads the first column of the first row. A statement that cannot be prepared or gives no row
    // yields -1, which no COUNT can return.
    long long count(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        long long result = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            result = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return result;
    }

    long long openRows() {
        return count("SELECT COUNT(*) FROM entries WHERE ended_at IS NULL AND deleted_at IS NULL");
    }
    // Deleted rows count here too, unlike in openRows.
    long long rows() { return count("SELECT COUNT(*) FROM entries"); }

private:
    sqlite3* m_db = nullptr;
};

// A clock the test moves by hand.
struct ManualClock {
    Instant t = 0;
    // The lambda reads `t` through `this`, so the clock has to stay where it was made while the
    // pin lives.
    ScopedClock pin{[this] { return t; }};
};

inline Calendar amsterdam() {
    return Calendar::gregorian(QTimeZone(QByteArrayLiteral("Europe/Amsterdam")), Qt::Monday);
}

// Takes Amsterdam wall-clock time: 10:00 on 5 March 2024 is 09:00 UTC.
inline Instant at(int year, int month, int day, int hour, int minute, int second = 0) {
    return amsterdam().instant(QDate(year, month, day), QTime(hour, minute, second));
}

// A project the store already had before the test began.
inline Project project(const QString& serial, const QString& name = QStringLiteral("Website"),
                       const QString& client = QStringLiteral("Acme")) {
    return test::project({.serial = serial,
                          .name = name,
                          .clientName = client,
                          .updatedAt = 1'700'000'000,
                          .createdAt = 1'700'000'000});
}

// A store in a fresh temporary folder.
struct TempStore {
    // The order of the members matters: the path needs the folder and the store needs the path.
    // Destruction runs backwards, so this struct lets go of the store before the folder is
    // removed.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("vok.sqlite3"));
    std::shared_ptr<EntryStore> store = std::make_shared<EntryStore>(path);
};

} // namespace vok::testing

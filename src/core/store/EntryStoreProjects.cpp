// The task list and the projects.
#include "store/EntryStore.h"

#include "store/EntryStoreRows.h"

#include "model/Project.h"
#include "model/Search.h"
#include "model/SearchRange.h"
#include "model/TaskList.h"
#include "model/TimeEntry.h"
#include "platform/DataFolder.h"
#include "store/SearchIndex.h"
#include "store/TextInterner.h"
#include "store/TimesheetChanges.h"

#include "support/Calendar.h"
#include "support/FileNames.h"
#include "support/JsonRead.h"
#include "support/JsonWriter.h"
#include "support/TextFolding.h"
#include <sqlite3.h>

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vok {

using namespace entry_rows;

namespace {

// Inserts a project, new rows marked typed-here or not; an existing row keeps its mark.
QString insertProjectSql(bool manual) {
    return QStringLiteral("INSERT INTO projects (serial, name, client_name, is_active, is_manual, "
                          "updated_at, created_at) VALUES (?1,?2,?3,?4,") +
           (manual ? QStringLiteral("1") : QStringLiteral("0")) +
           QStringLiteral(",?5,?6) ON CONFLICT(serial) DO UPDATE SET name = excluded.name, "
                          "client_name = excluded.client_name, is_active = excluded.is_active, "
                          "updated_at = excluded.updated_at, created_at = excluded.created_at;");
}

// The order must match ?1 to ?6 in insertProjectSql and addManualProject. The typed-here mark is
// written into the SQL itself, so it has no value here.
QList<Value> projectValues(const Project& p) {
    return {p.serial, p.name, p.clientName, Value::boolean(p.isActive), p.updatedAt, p.createdAt};
}

} // namespace

// --- Task list ---

TaskList EntryStore::readTaskList() {
    const QList<QString> values =
        m_database.query<QString>(QStringLiteral("SELECT value FROM meta WHERE key = ?1;"),
                                  {kTasksKey}, [](const Row& row) { return row.text(0); });
    if (values.isEmpty())
        return TaskList();
    const QJsonDocument document = QJsonDocument::fromJson(values.first().toUtf8());
    // Malformed text gives a null document, so this catches broken JSON as well as valid JSON that
    // isn't an object.
    if (!document.isObject())
        return TaskList();
    try {
        // The date coding must be the one writeTaskList uses, or the stored times would be read
        // against another epoch.
        return TaskList::fromJson(document.object(), DateCoding::secondsSince2001);
    } catch (const DecodingError&) {
        // A damaged list reads as none; the next save replaces it.
        return TaskList();
    }
}

void EntryStore::writeTaskList(const TaskList& list) {
    // The store's own copy: compact, keys in the list's order, slashes escaped.
    const QByteArray json =
        toJson(list.toJson(DateCoding::secondsSince2001),
               JsonFormat{.pretty = false, .sortedKeys = false, .escapeSlashes = true});
    m_database.run(QStringLiteral("INSERT INTO meta (key, value) VALUES (?1, ?2) ON "
                                  "CONFLICT(key) DO UPDATE SET value = excluded.value;"),
                   {kTasksKey, QString::fromUtf8(json)});
}

TaskList EntryStore::taskList() {
    std::lock_guard lock(m_mutex);
    return readTaskList();
}

void EntryStore::saveTaskList(const TaskList& list) {
    std::lock_guard lock(m_mutex);
    // Replaces the stored list whatever its age; mergeTaskList is the variant that compares first.
    writeTaskList(list);
}

bool EntryStore::mergeTaskList(const TaskList& list) {
    std::lock_guard lock(m_mutex);
    // Only a strictly newer list gets in: with both stamped 500 the stored one stays and the
    // result is false. Reading and writing happen under one lock, so no other save can slip
    // between them.
    if (!(list.updatedAt() > readTaskList().updatedAt()))
        return false;
    writeTaskList(list);
    return true;
}

// --- Projects ---

QList<Project> EntryStore::projects(bool includeInactive) {
    std::lock_guard lock(m_mutex);
    // NOCASE folds ASCII letters only, so names differing in the case of an accented letter still
    // sort apart.
    const QString sql =
        QStringLiteral("SELECT ") + kProjectColumns + QStringLiteral(" FROM projects\n") +
        (includeInactive ? QString() : QStringLiteral("WHERE is_active = 1")) +
        QStringLiteral("\nORDER BY client_name COLLATE NOCASE, name COLLATE NOCASE;");
    return m_database.query<Project>(sql, {}, decodeProject);
}

std::optional<Project> EntryStore::project(const QString& number) {
    std::lock_guard lock(m_mutex);
    // The stored serial is trimmed and upper-cased in the query, so the key has to arrive in that
    // form to match. Other lookups here compare the serial exactly as stored.
    const QString key = Project::normalizedNumber(number);
    if (key.isEmpty())
        return std::nullopt;
    return firstProject(m_database,
                        selectProjects(" FROM projects WHERE UPPER(TRIM(serial)) = ?1;"), {key});
}

void EntryStore::setProjectActive(const QString& serial, bool isActive) {
    std::lock_guard lock(m_mutex);
    // The new updated_at lets projectsChanged pick up the switch. On a row not marked typed-here,
    // the next replaceRemoteProjects overwrites the choice with the received list's own flag.
    m_database.run(
        QStringLiteral("UPDATE projects SET is_active = ?1, updated_at = ?2 WHERE serial = ?3;"),
        {Value::boolean(isActive), Clock::now(), serial});
}

void EntryStore::replaceRemoteProjects(const QList<Project>& projects) {
    std::lock_guard lock(m_mutex);
    write([&] {
        // Rows typed here survive the delete. If the received list holds the same serial, the
        // insert turns into an update: the details change but is_manual stays 1, so the next
        // replacement spares the row too.
        m_database.run(QStringLiteral("DELETE FROM projects WHERE is_manual = 0;"));
        const QString insert = insertProjectSql(false);
        for (const Project& project : projects)
            m_database.run(insert, projectValues(project));
    });
}

QList<Project> EntryStore::projectsChanged(Instant since, int limit) {
    std::lock_guard lock(m_mutex);
    // Strictly later than since and oldest first, so the limit cuts off the newest changes rather
    // than the oldest.
    return m_database.query<Project>(
        selectProjects(" FROM projects WHERE updated_at > ?1 ORDER BY updated_at ASC LIMIT ?2;"),
        {since, limit}, decodeProject);
}

int EntryStore::mergeProjects(const QList<Project>& projects) {
    std::lock_guard lock(m_mutex);
    int written = 0;
    write([&] {
        const QString lookup = selectProjects(" FROM projects WHERE serial = ?1;");
        // Inside this lambda the string hides the member function write. New rows are marked
        // typed-here, which keeps replaceRemoteProjects from deleting them; existing rows keep
        // their mark.
        const QString write = insertProjectSql(true);
        for (const Project& received : projects) {
            if (received.needsNumber())
                continue;
            // Looked up afresh for each project, so a serial that occurs twice in the list is
            // weighed against the row its first occurrence wrote.
            const std::optional<Project> existing =
                firstProject(m_database, lookup, {received.serial});
            Project toWrite = received;
            if (existing) {
                // The received project is judged against the row holding its serial. In this
                // switch, continue moves on to the next project without writing, while break goes
                // on to the write below.
                switch (received.claim(*existing)) {
                case Project::Claim::youngerClaim:
                    continue; // on a number someone already owns
                case Project::Claim::sameLineage:
                    // A later edit with other details wins, the creation stays.
                    if (!(received.updatedAt > existing->updatedAt) ||
                        received.hasSameDetails(*existing))
                        continue;
                    // The upsert overwrites created_at, so the held creation time has to be copied
                    // in first.
                    toWrite.createdAt = existing->createdAt;
                    break;
                // The received project takes the number over whole, its creation time included.
                case Project::Claim::olderClaim:
                    break;
                }
            }
            m_database.run(write, projectValues(toWrite));
            ++written;
        }
    });
    return written;
}

// Unlike insertProjectSql, a conflict here also sets is_manual, so a row that came from the remote
// list is from then on spared by replaceRemoteProjects. With a held creation time of 100 and a new
// one of 300, MIN keeps 100.
void EntryStore::addManualProject(const Project& project) {
    std::lock_guard lock(m_mutex);
    // Adding a number this computer already holds is an edit, not a fresh claim: the earlier
    // creation time stays.
    m_database.run(
        QStringLiteral("INSERT INTO projects (serial, name, client_name, is_active, is_manual, "
                       "updated_at, created_at) VALUES (?1,?2,?3,?4,1,?5,?6) ON CONFLICT(serial) "
                       "DO UPDATE SET name = excluded.name, client_name = excluded.client_name, "
                       "is_active = excluded.is_active, is_manual = 1, updated_at = "
                       "excluded.updated_at, created_at = MIN(projects.created_at, "
                       "excluded.created_at);"),
        projectValues(project));
}

// Moves a project and its sessions to another serial. It takes no lock and opens no write of its
// own: linkProject and updateProject call it with both in place.
void EntryStore::rekeyProject(const QString& from, const QString& to) {
    const QString target = Project::typedNumber(to);
    if (target.isEmpty() || target == from)
        return;
    const std::optional<Project> holder =
        firstProject(m_database, selectProjects(" FROM projects WHERE serial = ?1;"), {target});
    // A free number is simply given to the row. The holder was read before this change; looked up
    // afterwards, the renamed row itself would be found.
    if (!holder) {
        m_database.run(QStringLiteral("UPDATE projects SET serial = ?1 WHERE serial = ?2;"),
                       {target, from});
    } else {
        // The two become one: the row that already held the number stays.
        m_database.run(QStringLiteral("DELETE FROM projects WHERE serial = ?1;"), {from});
    }
    // With a holder the sessions take its name; without one, ?2 is NULL and COALESCE keeps each
    // session's own. The fresh updated_at makes a session handed in earlier count as changed, so
    // markHandedInTo can mark it again.
    m_database.run(QStringLiteral("UPDATE entries SET project_serial = ?1, project_name = "
                                  "COALESCE(?2, project_name), updated_at = ?3 WHERE "
                                  "project_serial = ?4;"),
                   {target, holder ? Value(holder->name) : Value(nullptr), Clock::now(), from});
}

void EntryStore::linkProject(const QString& localSerial, const QString& number) {
    std::lock_guard lock(m_mutex);
    write([&] { rekeyProject(localSerial, number); });
}

void EntryStore::updateProject(const QString& serial, const QString& name,
                               const QString& clientName, const QString& newSerial) {
    std::lock_guard lock(m_mutex);
    const QString trimmedName = trimmed(name);
    const QString trimmedClient = trimmed(clientName);
    // A blank name cancels the whole edit, the new number included, while a blank client is
    // accepted and stored.
    if (trimmedName.isEmpty())
        return;
    write([&] {
        // Renumbering comes first because the updates below look for the row under its new serial.
        // If the number was already held, they also put the typed name and client over the
        // holder's.
        rekeyProject(serial, newSerial);
        const QString newKey = Project::typedNumber(newSerial);
        // With serial L1 and no usable new number the key stays L1; if typedNumber gives 240, the
        // project and its sessions are already under 240.
        const QString key = newKey.isEmpty() ? serial : newKey;
        const Instant now = Clock::now();
        m_database.run(QStringLiteral("UPDATE projects SET name = ?1, client_name = ?2, "
                                      "updated_at = ?3 WHERE serial = ?4;"),
                       {trimmedName, trimmedClient, now, key});
        // Sessions carry their own copies of the project and client names, so these have to be
        // rewritten along with the project row.
        m_database.run(QStringLiteral("UPDATE entries SET project_name = ?1, client_name = ?2, "
                                      "updated_at = ?3 WHERE project_serial = ?4;"),
                       {trimmedName, trimmedClient, now, key});
    });
}

void EntryStore::eraseEverything() {
    std::lock_guard lock(m_mutex);
    write([&] {
        // Without the search index's triggers SQLite empties the table whole instead of row
        // by row; the index is made again, empty.
        // Nor are the timesheets' notes taken: emptying these books leaves the studio folder
        // as it is.
        SearchIndex::drop(m_database);
        // Dropped before the deletes below, so that they leave no notes, and prepared again only
        // once the tables are empty.
        TimesheetChanges::dropTriggers(m_database);
        m_database.run(QStringLiteral("DELETE FROM entries;"));
        m_database.run(QStringLiteral("DELETE FROM timesheet_changes;"));
        m_database.run(QStringLiteral("DELETE FROM session_parts;"));
        TimesheetChanges::prepare(m_database);
        TimesheetChanges::forgetRemovals(m_database);
        // Built after the sessions are gone, so there is nothing to index.
        SearchIndex::build(m_database);
        m_database.run(QStringLiteral("DELETE FROM projects;"));
        // Only the task list leaves meta; the folder names kept there for hand-ins and timesheet
        // notes stay.
        m_database.run(QStringLiteral("DELETE FROM meta WHERE key = ?1;"), {kTasksKey});
    });
}

void EntryStore::deleteProject(const QString& serial) {
    std::lock_guard lock(m_mutex);
    // Only the project row is deleted here; sessions keep their serial and their copied names. A
    // project still in the remote list returns with the next replaceRemoteProjects.
    m_database.run(QStringLiteral("DELETE FROM projects WHERE serial = ?1;"), {serial});
}

} // namespace vok

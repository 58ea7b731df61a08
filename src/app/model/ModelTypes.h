#pragma once

#include "model/Project.h"
#include "model/TimeEntry.h"
#include "support/Instant.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <array>
#include <optional>

namespace vok {

// What the history screen shows.
enum class HistoryScope { day, week, month };
// How the history screen lays out a week or a month.
enum class HistoryLayout { list, calendar };

QString rawValue(HistoryScope scope);

// The main window's screens, in the sidebar's order.
enum class MainWindowSection {
    history,
    search,
    reports,
    personal,
    projects,
    tasks,
    studio,
    general,
    administrations,
    deleted,
    help
};
inline constexpr std::array<MainWindowSection, 11> allMainWindowSections{
    MainWindowSection::history,  MainWindowSection::search,   MainWindowSection::reports,
    MainWindowSection::personal, MainWindowSection::projects, MainWindowSection::tasks,
    MainWindowSection::studio,   MainWindowSection::general,  MainWindowSection::administrations,
    MainWindowSection::deleted,  MainWindowSection::help};

// An away period during which a session kept running, waiting for the user's answer.
struct IdleReport {
    Instant began = 0;
    double seconds = 0;
    QString entryId;
    bool operator==(const IdleReport&) const = default;
};

// What an export of sessions covers: the day shown in the history, or everything.
enum class ExportScope { day, everything };

struct PersonalSummary {
    qint64 sessions = 0;
    double total = 0;
    std::optional<Instant> since;
    bool operator==(const PersonalSummary&) const = default;
};

// A start asked for while other books are being opened: what the panel shows at once, and
// what a Pause or a Cancel recording pressed meanwhile acts on, until it runs.
struct StartingSession {
    // The session to start, for showing: its project or internal description, note and task.
    TimeEntry session;
    QString administrationName; // the books it starts in
    bool paused = false;        // Pause was pressed meanwhile: it starts paused
    qint64 ask = 0;             // which press it is; a later one replaces it
    // "Starting Facade in Studio…"
    QString text() const;
    bool operator==(const StartingSession&) const = default;
};

// A project list read from some books: the projects, or why they could not be read.
struct ProjectsRead {
    QList<Project> projects;
    // "Could not read the projects: <reason>.": nothing is known, not "no projects".
    std::optional<QString> failure;
};

// What one overlap check found.
struct OverlapAnswer {
    // The other finished sessions the draft runs into, oldest first.
    QList<TimeEntry> conflicts;
    // The books could not be opened or asked: nothing is known about overlaps.
    bool failed = false;
};

// The bin of deleted sessions: the most recently deleted ones as a page lists them, and how
// many there are in all with the time the others tracked, since clearing removes every one.
struct DeletedBin {
    QList<TimeEntry> listed;  // most recently deleted first
    qint64 count = 0;         // every deleted session, listed or not
    double unlistedTotal = 0; // seconds tracked by the ones not listed
    // "Could not read the deleted sessions: <reason>.": nothing is known of the bin.
    std::optional<QString> failure;
    bool operator==(const DeletedBin&) const = default;
};

struct ProjectUsage {
    qint64 sessions = 0;
    double total = 0;
    std::optional<Instant> lastTracked;
    // False when the sessions could not be read: nothing is known, not "never used".
    bool counted = true;
    bool operator==(const ProjectUsage&) const = default;
};

// One row of the search totals: a project (or one internal description) and its sessions.
struct ProjectTotal {
    Project project;
    QList<TimeEntry> entries;
    double total = 0;
    // The first session's id for internal work, otherwise the project's number.
    QString id() const;
};

// The one transient message of the panel. Messages are the same message only when their ids
// are: a newer report with the same words still replaces the older one.
struct StatusMessage {
    enum class Kind { info, success, failure };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::info;
    QString text;
    // Only a deletion fills this: the sessions "Undo" brings back.
    QStringList undoableDeletions;

    static StatusMessage info(QString text) {
        return {.kind = Kind::info, .text = std::move(text)};
    }
    static StatusMessage success(QString text) {
        return {.kind = Kind::success, .text = std::move(text)};
    }
    static StatusMessage failure(QString text) {
        return {.kind = Kind::failure, .text = std::move(text)};
    }
    // "Could not <what>: <reason>.", the reason as the store or the system gave it.
    static QString couldNot(const QString& what, const QString& reason);

    bool operator==(const StatusMessage& other) const { return id == other.id; }
};

// An opened file that could not be taken in: its name, and what it was found to be as far as
// that could be told.
struct UnreadFile {
    enum class Kind { unknown, hours, invitation };
    QString name;
    Kind kind = Kind::unknown;

    bool operator==(const UnreadFile&) const = default;
};

// An opened file while it is read, before it shows: its name and how much of it is read.
struct FileReading {
    QString name;
    double fraction = 0; // 0 to 1

    bool operator==(const FileReading&) const = default;
};

// The state of the studio folder as the connection badges show it.
struct Connection {
    // shareChecking: the open books' first pass has not answered yet.
    enum class Kind { shareReachable, shareUnreachable, localOnly, shareChecking };

    Kind kind = Kind::localOnly;
    int peers = 0; // shareReachable: the other computers the last good pass saw
    QString error; // shareUnreachable: the failure's description

    static Connection reachable(int peers) {
        return {.kind = Kind::shareReachable, .peers = peers};
    }
    static Connection unreachable(QString error) {
        return {.kind = Kind::shareUnreachable, .error = std::move(error)};
    }
    static Connection localOnly() { return {}; }
    static Connection checking() { return {.kind = Kind::shareChecking}; }

    QString title() const;
    bool operator==(const Connection&) const = default;
};

} // namespace vok

#pragma once

#include "export/HoursArchive.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QList>
#include <QString>
#include <optional>

namespace vok {

class EntryStore;

// An hours archive compared with the open administration's store, and the applying of the
// parts the person chose.
struct ImportPlan {
    // Sessions of the archive, held in the archive's own storage: the plan keeps no copy.
    struct EntryGroup {
        PackedEntries entries;

        qsizetype count() const { return entries.size(); }
        bool isEmpty() const { return entries.isEmpty(); }
        // Tracked seconds of the sessions, open ones counted up to now.
        double seconds() const;

        bool operator==(const EntryGroup&) const = default;
    };

    // An incoming session that overlaps finished sessions tracked here (latest start first).
    struct Clash {
        TimeEntry incoming;
        QList<TimeEntry> existing;

        const QString& id() const { return incoming.id; }
        bool operator==(const Clash&) const = default;
    };

    // An incoming project whose number is held here under another name or client.
    struct ProjectDifference {
        Project incoming;
        Project existing;

        const QString& id() const { return existing.serial; }
        bool operator==(const ProjectDifference&) const = default;
    };

    struct Choices {
        bool includeClashes = false;
        bool useIncomingProjectNames = false;
        bool includeTasks = true;

        Choices() = default;
        Choices(bool includeClashes, bool useIncomingProjectNames, bool includeTasks)
            : includeClashes(includeClashes)
            , useIncomingProjectNames(useIncomingProjectNames)
            , includeTasks(includeTasks) {}
        bool operator==(const Choices&) const = default;
    };

    struct Result {
        long long entries = 0;         // sessions saved
        double seconds = 0;            // their tracked seconds
        long long projects = 0;        // projects added
        long long renamedProjects = 0; // projects that took the archive's name and client
        long long skipped = 0;         // incoming sessions not saved

        bool operator==(const Result&) const = default;
    };

    EntryGroup newEntries;
    // Incoming sessions whose id the store holds (deleted or not), or that an earlier session
    // of the same archive already brings in.
    EntryGroup alreadyHere;
    QList<Clash> clashes;
    QList<Project> newProjects;
    QList<ProjectDifference> differences;
    long long sameProjects = 0;
    // Sessions of the archive that could not be read (their id is not a UUID): never saved.
    long long unreadableEntries = 0;

    // Nothing to add, rename or decide (sessions already here and equal projects don't count).
    bool isEmpty() const;

    bool operator==(const ImportPlan&) const = default;

    // Sorts every incoming project and session into its group; only reads the store. An
    // incoming session without an end is never saved, so it is in no group unless its id is
    // already here. Throws the store's error.
    static ImportPlan make(const HoursArchive& archive, EntryStore& store);

    // Adds the new projects, renames the differing ones when chosen, saves the new sessions
    // (and the clashing ones when chosen) with the given machine name when it is not empty and
    // no hand-in mark, and takes the archive's task list when chosen and strictly newer. A
    // session whose id is stored by then, and one without an end, is skipped, never saved
    // over; sessions the archive could not read count as skipped too. All in one transaction: the
    // first failure stops, undoes everything and is thrown.
    static Result apply(const ImportPlan& plan, const HoursArchive& archive, EntryStore& store,
                        const Choices& choices, const std::optional<QString>& machineName);
};

} // namespace vok

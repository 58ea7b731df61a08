#pragma once

#include "support/Instant.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// Which folder under the studio folder's "hours" a computer hands its person's timesheets in
// to. A marker file in the folder names the computer that owns it, so the folder can follow a
// change of name and two people of one name on two computers stay apart.
//
// Nothing here follows a symbolic link found in the studio folder: a link in place of a person
// folder is never claimed, entered or written through.
struct TimesheetFolder {
    // The marker ".person.json".
    struct Marker {
        QString machineId;
        QString name; // the person's name as typed, not the safe form
        Instant updatedAt = 0;

        bool operator==(const Marker&) const = default;

        // Pretty JSON, keys sorted, "/" escaped, the date as whole-second UTC text.
        QByteArray encoded() const;
        // All three keys required (others ignored); absent for anything else.
        static std::optional<Marker> decode(const QByteArray& data);
        // The marker of a folder; absent when the folder is a link or its marker is missing,
        // a link, unreadable or damaged.
        static std::optional<Marker> of(const QString& folder);
    };

    struct Resolution {
        QString folder;                     // exists and carries this computer's marker
        std::optional<QString> renamedFrom; // this computer's earlier folder, when it moved

        bool operator==(const Resolution&) const = default;
    };

    static constexpr QStringView markerName = u".person.json";

    // The person folder this computer writes into, made and claimed as needed: its own
    // folder, renamed when the person's name changed; the suffixed name when another computer
    // owns the name or an unmarked folder of that name is there. Legacy file names inside it
    // are cleaned. Throws FileError; the studio folder itself must exist.
    static Resolution resolve(const QString& studioFolder, const QString& person,
                              const QString& machineId);

    // The folder resolve would pick, without touching anything: the claimed folder, else the
    // wanted one while nothing stands there, else the suffixed one (either may not exist).
    static QString existingFolder(const QString& studioFolder, const QString& person,
                                  const QString& machineId);

    // The first real folder (in listing order) directly inside `hoursFolder` whose marker
    // names the machine id exactly.
    static std::optional<QString> folderClaimed(const QString& machineId,
                                                const QString& hoursFolder);

    // Renames files of the older naming ("2025-W05-Sam-Lee.csv") to the current one, or removes
    // them when the current file already holds all their sessions. Never fails.
    static void dropNamesFromFiles(const QString& folder);

    // "2025-W05" for "2025-W05-Sam-Lee", "2025-03" for "2025-03-"; absent otherwise.
    static std::optional<QString> legacyPeriodId(QStringView stem);
    // The session ids the sheet lists; absent when there are none or the file cannot be read
    // as a sheet.
    static std::optional<QSet<QString>> sessionIds(const QString& file);

private:
    static void claim(const QString& hoursFolder, const QString& name, const QString& machineId,
                      const QString& person);
    static void move(const QString& from, const QString& to);
    // dropNamesFromFiles for an open folder, each file by its own bytes.
    static void dropNamesAt(int folderFd);
    // dropNamesFromFiles for a person folder, opened from the studio folder down without
    // following a link.
    static void dropNamesIn(const QString& studioFolder, const QString& name);
};

} // namespace vok

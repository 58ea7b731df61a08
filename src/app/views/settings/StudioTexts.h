#pragma once

#include "support/Instant.h"
#include "sync/SharedFolderSync.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace vok {

class AppModel;

// What the Studio page shows, read from the model and the open administration's settings,
// so the page's texts can be worked out without widgets.
struct StudioFacts {
    std::optional<QString> folder; // the studio folder; none when no path is set
    bool sharing = false;          // the project list is shared
    bool autoUpload = true;        // hours are handed in by themselves
    bool isSharing = false;        // a sync pass runs
    std::optional<QString> shareError;
    std::optional<SharedFolderSync::Summary> summary;
    std::optional<QString> autoUploadError;
    std::optional<Instant> lastAutoUploadAt;
    bool awaitsConfirmation = false; // an empty folder on this computer's disk waits for a yes

    static StudioFacts of(const AppModel& model);
};

// "1 other computer", "2 other computers".
QString otherComputers(int count);

// The studio-folder row of "Where things live".
QString networkDetail(const StudioFacts& facts);
QString networkStatus(const StudioFacts& facts);
bool networkIsHealthy(const StudioFacts& facts);

// The folder as the folder card shows it.
QString folderLabel(const StudioFacts& facts);

// The outcome of the last sync pass beside "Sync now"; none shows nothing.
struct SyncStatus {
    enum class Ink { wrong, secondary, done };
    QString symbol;
    QString text;
    Ink ink;
    bool operator==(const SyncStatus&) const = default;
};
std::optional<SyncStatus> syncStatus(const StudioFacts& facts);
bool canSyncNow(const StudioFacts& facts);

// The "Last checked" value: the hand-in error, else the time of day of the last good pass in
// the locale's short style, else "Not yet".
QString autoUploadStatus(const StudioFacts& facts, const QLocale& locale = QLocale());

// The "Your hours" footnote for the hand-in switch.
QString yourHoursFooter(bool autoUpload);

// A file name for the invitation: the administration's name made safe as one file name.
QString invitationFileName(const QString& administrationName);

} // namespace vok

/*
 * Turns the model's sharing and hand-in state into the words shown on the Studio page.
 * StudioFacts::of() gathers that state once, and the functions after it work from the snapshot
 * alone, without touching the model or any widget. Most test the facts in a fixed order and return
 * at the first match, so the order of the tests decides which message wins. The last function
 * makes a file name from an administration's name.
 */
#include "app/views/settings/StudioTexts.h"

#include "app/model/AppModel.h"
#include "support/DateText.h"

#include <QTimeZone>

namespace vok {

namespace {

// A middle dot with a space on either side, as in "Reachable · 2 other computers".
const QString kDot = QStringLiteral(" \u00B7 ");

} // namespace

// Needs a model whose settings() is not null, as the pointer is dereferenced unchecked. The
// designated initialisers have to follow the order in which StudioFacts declares its fields.
StudioFacts StudioFacts::of(const AppModel& model) {
    const AppSettings& settings = *model.settings();
    return {.folder = settings.sharedFolder(),
            .sharing = settings.sharedSyncEnabled(),
            .autoUpload = settings.autoUploadEnabled(),
            .isSharing = model.isSharing(),
            .shareError = model.shareError(),
            .summary = model.shareSummary(),
            .autoUploadError = model.autoUploadError(),
            .lastAutoUploadAt = model.lastAutoUploadAt(),
            .awaitsConfirmation = model.studioFolderAwaitsConfirmation()};
}

// Only exactly one takes the singular: 1 gives "1 other computer" and 3 gives "3 other computers".
// Both callers deal with zero beforehand and word it differently.
QString otherComputers(int count) {
    return count == 1 ? QStringLiteral("1 other computer")
                      : QStringLiteral("%1 other computers").arg(count);
}

// Says what the folder is used for, and leaves errors to networkStatus(), which is shown beneath
// it.
QString networkDetail(const StudioFacts& facts) {
    if (!facts.folder)
        return QStringLiteral("Not set up. Nothing is shared and nothing can be handed in.");
    if (facts.sharing)
        return QStringLiteral("The studio’s project list, and the timesheets people upload.");
    return QStringLiteral("Chosen, but sharing is switched off.");
}

// A missing folder outranks everything, then an error, then the switch, then the count. With a
// folder, an error and sharing off, the row shows the error rather than "Off".
QString networkStatus(const StudioFacts& facts) {
    if (!facts.folder)
        return QStringLiteral("Not chosen");
    if (facts.shareError)
        return *facts.shareError;
    if (!facts.sharing)
        return QStringLiteral("Off");
    if (!facts.summary || facts.summary->peersSeen == 0)
        return QStringLiteral("Reachable") + kDot + QStringLiteral("no other computers yet");
    return QStringLiteral("Reachable") + kDot + otherComputers(facts.summary->peersSeen);
}

// The sharing switch plays no part: a chosen folder with sharing off reads "Off" and is still
// healthy, while no folder at all counts as unhealthy and puts the row in the wrong ink.
bool networkIsHealthy(const StudioFacts& facts) {
    return facts.folder && !facts.shareError;
}

QString folderLabel(const StudioFacts& facts) {
    return facts.folder ? *facts.folder : QStringLiteral("No folder chosen");
}

// Returns nothing when there is neither an error nor a summary, which hides the label. An error
// wins over an older summary, so a count from an earlier pass does not cover up a failure.
std::optional<SyncStatus> syncStatus(const StudioFacts& facts) {
    if (facts.shareError)
        return SyncStatus{QStringLiteral("exclamationmark.triangle"), *facts.shareError,
                          SyncStatus::Ink::wrong};
    if (!facts.summary)
        return std::nullopt;
    if (facts.summary->peersSeen == 0)
        return SyncStatus{QStringLiteral("person"), QStringLiteral("No other computers yet"),
                          SyncStatus::Ink::secondary};
    return SyncStatus{QStringLiteral("checkmark.circle"), otherComputers(facts.summary->peersSeen),
                      SyncStatus::Ink::done};
}

// The last condition keeps a second pass from being started by hand while one is running.
bool canSyncNow(const StudioFacts& facts) {
    return facts.sharing && facts.folder && !facts.isSharing;
}

// An error hides the time of the last pass, even when one is known. The time is given in the
// computer's own zone and the caller's locale.
QString autoUploadStatus(const StudioFacts& facts, const QLocale& locale) {
    if (facts.autoUploadError)
        return *facts.autoUploadError;
    if (facts.lastAutoUploadAt)
        return timeOfDay(*facts.lastAutoUploadAt, locale, QTimeZone::systemTimeZone());
    return QStringLiteral("Not yet");
}

QString yourHoursFooter(bool autoUpload) {
    if (autoUpload)
        return QStringLiteral(
            "Any week or month whose file would now say something different: never uploaded, "
            "corrected since, or holding a session you have deleted. Which ones is worked out "
            "from this computer's own records, so a pass that finds nothing to do reads two "
            "small files and writes none. Mounting the NAS does not mean waiting for the next "
            "pass either, Vok catches up as soon as it appears. A timer still running is never "
            "handed in, since its time is not final yet.");
    return QStringLiteral("Hours stay on this computer until you look at a week or a month in "
                          "History, satisfy yourself it is right, and press Upload. Nothing goes "
                          "to the share on its own.");
}

// Worked through, " ../Acme/NL " is trimmed to "../Acme/NL", becomes "..-Acme-NL" and loses its
// leading dots, leaving "-Acme-NL" before the extension.
QString invitationFileName(const QString& administrationName) {
    QString name = administrationName.trimmed();
    // A name is the user's own text: it never picks another folder or hides the file.
    for (QChar& c : name) {
        // Both kinds of slash are replaced on every platform, and control characters such as a
        // line break go the same way. Each becomes one hyphen, so the length stays the same.
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            c = u'-';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    if (name.isEmpty())
        name = QStringLiteral("Untitled");
    return name + QLatin1Char('.') + StudioInvite::fileExtension.toString();
}

} // namespace vok

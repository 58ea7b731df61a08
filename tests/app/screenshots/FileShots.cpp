/*
 * Takes the window that opens for a Vok file, with an archive, an invite, an unreadable file and a
 * file partway read, and the steps of the welcome window. openArchive and openInvite write an
 * encoded file to disk, openFile hands its path to the model and waits for an outcome, and
 * takeFile builds the window on what the model then holds. That order matters: the window is made
 * after the model has settled. The temporary folders are static, so the files remain until the
 * program ends.
 */
#include "Settle.h"
#include "Shots.h"

#include "app/views/files/VokFile.h"
#include "app/views/main/Welcome.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace vok::shots {
namespace {

using testing::run;
using testing::settle;

// The same two projects go into the archive and, for the clashes, into the store, so their serials
// meet on import.
const Project fileFacade{.serial = QStringLiteral("P26014"),
                         .name = QStringLiteral("Facade renovation, phase two"),
                         .clientName = QStringLiteral("Harbour Lofts"),
                         .updatedAt = testing::kWednesdayMorning,
                         .createdAt = testing::kWednesdayMorning};
const Project fileLibrary{.serial = QStringLiteral("P26021"),
                          .name = QStringLiteral("Reading room lighting"),
                          .clientName = QStringLiteral("City Library"),
                          .updatedAt = testing::kWednesdayMorning,
                          .createdAt = testing::kWednesdayMorning};

// Builds an entry in memory and saves nothing; the caller puts it in an archive or in the store.
// The id is new on each call, so no two of these sessions share one. Times count in seconds, which
// is why the length can be added to the start.
TimeEntry session(const Project& on, Instant start, double seconds) {
    return TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                     .machineName = QStringLiteral("Studio laptop"),
                     .startedAt = start,
                     .endedAt = start + seconds,
                     .projectSerial = on.serial,
                     .projectName = on.name,
                     .clientName = on.clientName,
                     .createdAt = start,
                     .updatedAt = start};
}

void openFile(Shot& shot, const QString& path) {
    AppModel& model = shot.model();
    model.receiveInvite(path);
    // Three ways to be done: an error, an invite, or an archive whose import plan is ready. An
    // archive alone is not enough, because the plan can still be in the making.
    settle([&] {
        return model.inviteError() || model.pendingInvite() ||
               (model.pendingArchive() && !model.isPlanningImport());
    });
    testing::VirtualTime::drain();
}

void openArchive(Shot& shot, bool clashes) {
    static QTemporaryDir folder;
    const Instant now = shot.time().now();
    QList<TimeEntry> entries{session(fileFacade, now - 3 * 86400, 3 * 3600),
                             session(fileLibrary, now - 2 * 86400, 5400),
                             session(fileFacade, now - 86400, 7200)};
    Project renamed = fileLibrary;
    if (clashes) {
        AppModel& model = shot.model();
        model.store()->addManualProject(fileFacade);
        // The store gets the shorter name and the archive keeps the full one, so serial P26021
        // comes with two names.
        Project here = fileLibrary;
        here.name = QStringLiteral("Reading room");
        model.store()->addManualProject(here);
        // Each stored session runs from 30 minutes before the present time of day to 30 after. The
        // archive's facade session of yesterday starts exactly at that time, so the two share half
        // an hour.
        for (int day = 1; day <= 4; ++day)
            model.store()->save(session(fileFacade, now - day * 86400 - 1800, 3600));
        // These run from 10 minutes before to 10 after, wholly inside the stored hour of the same
        // day.
        for (int day = 1; day <= 4; ++day)
            entries << session(fileLibrary, now - day * 86400 - 600, 1200);
    }
    const QString path = folder.filePath(QStringLiteral("hours.vok"));
    QFile out(path);
    // Both archive shots use this path, so the file is emptied before it is written again.
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(HoursArchive(QStringLiteral("Studio"), QStringLiteral("Studio laptop"),
                           {fileFacade, renamed}, entries, TaskList{}, now - 3600)
                  .encoded());
    // Closed first, so that all bytes are on disk when the model reads the file.
    out.close();
    openFile(shot, path);
}

void openInvite(Shot& shot, bool found) {
    static QTemporaryDir folder;
    StudioInvite invite;
    invite.name = QStringLiteral("Tamwick Architects");
    // The two cases have their own folder names because they share one temporary folder: "gone" is
    // never made, even when the other shot has run before.
    invite.folderPath = folder.filePath(found ? QStringLiteral("found") : QStringLiteral("gone"));
    if (found)
        QDir().mkpath(invite.folderPath);
    invite.volumeAddress = QStringLiteral("smb://nas.local/studio");
    invite.invitedBy = QStringLiteral("Anna de Vries");
    invite.createdAt = shot.time().now();
    const QString path = folder.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(invite.encoded());
    out.close();
    openFile(shot, path);
}

void takeFile(Shot& shot) {
    VokFile window(shot.model());
    // The first drain lets the window start its work, the wait lets the workers finish it, and the
    // second drain delivers their results. The size is fitted after that, to the full contents.
    testing::VirtualTime::drain();
    vok::testing::settleWorkers();
    testing::VirtualTime::drain();
    window.adjustSize();
    // Shown first, so that the picture has the focus where the window opens with it.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    testing::VirtualTime::drain();
    shot.take(window, {}, {}, window.focusWidget());
}

// Nothing is put in the store beforehand, so the archive meets no stored hours or projects from
// this setup.
const Registration review("file-import", [](Shot& shot) {
    openArchive(shot, false);
    takeFile(shot);
});

const Registration clashes("file-import-clashes", [](Shot& shot) {
    openArchive(shot, true);
    takeFile(shot);
});

const Registration join("file-join", [](Shot& shot) {
    openInvite(shot, false);
    takeFile(shot);
});

const Registration joinFound("file-join-found", [](Shot& shot) {
    openInvite(shot, true);
    takeFile(shot);
});

const Registration problem("file-problem", [](Shot& shot) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Notes.vok"));
    QFile out(path);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    // Not an encoded archive or invite, so the wait in openFile has to end on the error.
    out.write("plain text, not a Vok file");
    out.close();
    openFile(shot, path);
    takeFile(shot);
});

// A large archive partway read: what the window shows until its review can.
const Registration fileReading("file-reading", [](Shot& shot) {
    AppModel& model = shot.model();
    // The state is set by hand at 38 percent, so no large file has to be caught in the middle of
    // reading.
    model.setFileReading(FileReading{QStringLiteral("Studio hours 2026-03-04.vok"), 0.38});
    VokFile window(model);
    window.adjustSize();
    shot.take(window);
    // Taken back, so that the model is not left as if a file were still being read.
    model.setFileReading(std::nullopt);
});

const Registration welcome("welcome", [](Shot& shot) {
    // A new window for each step, so nothing carries over. The pictures are numbered from 1: step
    // 1, the name step, is picture 2.
    for (int step = 0; step < 4; ++step) {
        Welcome window(shot.model());
        window.setStep(step);
        // With the focus where the step puts it: Continue, or the name on the name step.
        shot.take(window, QString::number(step + 1), QSize(660, 436),
                  window.findChild<QWidget*>(step == 1 ? QStringLiteral("nameField")
                                                       : QStringLiteral("continueButton")));
    }
});

} // namespace
} // namespace vok::shots

#pragma once

// Every top-level window the program opens, opened as a person opens it, for the tests of
// where windows open: offscreen with a stand-in screen, and under a real window manager.

#include "Fixtures.h"
#include "Settle.h"
#include "app/VokApp.h"
#include "app/views/files/ImportHours.h"
#include "app/views/files/JoinStudio.h"
#include "app/views/files/VokFile.h"
#include "export/HoursArchive.h"
#include "model/StudioInvite.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QWidget>

#include <functional>

namespace vok::testing {

// An hours archive of one session and an invitation, as files in `folder`.
struct OpenedFiles {
    QString archive;
    QString invite;

    explicit OpenedFiles(const QDir& folder)
        : archive(folder.filePath(QStringLiteral("hours.vok")))
        , invite(folder.filePath(QStringLiteral("invite.vok"))) {
        const TimeEntry entry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                              .machineName = QStringLiteral("Studio PC"),
                              .startedAt = kWednesdayMorning - 7200,
                              .endedAt = kWednesdayMorning - 3600,
                              .projectSerial = kFacade.serial,
                              .projectName = kFacade.name,
                              .clientName = kFacade.clientName,
                              .createdAt = kWednesdayMorning - 7200,
                              .updatedAt = kWednesdayMorning - 3600};
        write(archive, HoursArchive(QStringLiteral("Local"), QStringLiteral("Studio PC"), {kFacade},
                                    {entry}, std::nullopt, kWednesdayMorning)
                           .encoded());
        StudioInvite studio;
        studio.name = QStringLiteral("Atelier");
        studio.folderPath = folder.filePath(QStringLiteral("share"));
        studio.volumeAddress = QStringLiteral("smb://nas/share");
        studio.invitedBy = QStringLiteral("Anna");
        studio.createdAt = kWednesdayMorning;
        write(invite, studio.encoded());
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile out(path);
        if (out.open(QIODevice::WriteOnly))
            out.write(bytes);
    }
};

// One way a window opens; `open` returns the window once it shows, null when it never did.
struct WindowOpening {
    const char* name;
    std::function<QWidget*(VokApp& app, const OpenedFiles& files)> open;
};

// The file window once it shows `Screen` for an opened file.
template <typename Screen>
QWidget* fileWindowShowing(VokApp& app, const QString& path) {
    app.model().receiveInvite(path);
    QWidget* shown = nullptr;
    settle([&] {
        auto* window = qobject_cast<VokFile*>(app.window(VokApp::WindowId::file));
        if (window && window->isVisible() && qobject_cast<Screen*>(window->screen()) &&
            !app.model().isPlanningImport())
            shown = window;
        return shown != nullptr;
    });
    return shown;
}

// Puts the file window away as its button does, leaving the window to be reused.
inline void putAway(VokApp& app, const char* button) {
    QWidget* window = app.window(VokApp::WindowId::file);
    if (!window)
        return;
    if (auto* control = window->findChild<QAbstractButton*>(QLatin1String(button)))
        control->click();
    settle([&] { return !window->isVisible(); });
}

// In this order: the file window is reused for each kind of file after the other.
inline const WindowOpening kAppWindows[] = {
    {"welcome",
     [](VokApp& app, const OpenedFiles&) -> QWidget* {
         app.openWindow(VokApp::WindowId::welcome);
         QWidget* window = app.window(VokApp::WindowId::welcome);
         return settle([&] { return window->isVisible(); }) ? window : nullptr;
     }},
    {"main window",
     [](VokApp& app, const OpenedFiles&) -> QWidget* {
         app.openWindow(VokApp::WindowId::main);
         QWidget* window = app.window(VokApp::WindowId::main);
         return settle([&] { return window->isVisible(); }) ? window : nullptr;
     }},
    {"Import hours",
     [](VokApp& app, const OpenedFiles& files) {
         return fileWindowShowing<ImportHours>(app, files.archive);
     }},
    {"Join a studio after Import hours",
     [](VokApp& app, const OpenedFiles& files) {
         putAway(app, "cancelButton");
         return fileWindowShowing<JoinStudio>(app, files.invite);
     }},
    {"Import hours after Join a studio",
     [](VokApp& app, const OpenedFiles& files) {
         putAway(app, "notNowButton");
         return fileWindowShowing<ImportHours>(app, files.archive);
     }},
};

} // namespace vok::testing

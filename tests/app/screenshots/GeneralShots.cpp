/*
 * Takes the General and Personal settings screens, with the version section in its different
 * states. Updates, errors and sessions are put on the model before a screen is built on it;
 * place() then lays the screen out off screen and scrolls to a named part, and the picture is
 * taken at the same size. One screen can be placed again for a further picture.
 */
#include "Shots.h"

#include "app/services/SystemServices.h"
#include "app/views/settings/GeneralSettings.h"
#include "app/views/settings/PersonalSettings.h"
#include "services/ServiceFakes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

namespace vok::shots {
namespace {

using namespace vok::testing;

// Used for the layout and for the picture alike: a scroll position worked out at one size would be
// off at another.
const QSize kGeneralPane(965, 760);

// Lays the screen out in the pane and scrolls to `target` (the top when none).
void place(QWidget& screen, const char* target = nullptr) {
    screen.setAttribute(Qt::WA_DontShowOnScreen);
    screen.resize(kGeneralPane);
    screen.show();
    // Gets the first layout done before anything is measured or taken.
    QCoreApplication::processEvents();
    if (!target)
        return;
    auto* scroll = screen.findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    QWidget* widget = screen.findChild<QWidget*>(QLatin1String(target));
    // A name that is not found leaves the screen where it was.
    if (scroll && widget) {
        // The contents are laid out at once, so that the position read below is the final one.
        scroll->widget()->layout()->activate();
        // Measured against the scrolled contents and not the visible part, so an earlier scroll
        // does not count. A target at 500 sets the bar to 476 and gets 24 of space above it; near
        // the end the bar stops at its maximum and the target sits lower.
        const int top = widget->mapTo(scroll->widget(), QPoint(0, 0)).y();
        scroll->verticalScrollBar()->setValue(top - 24);
    }
}

// A desktop that offers everything, with the login item on.
ServiceBackends fullDesktop() {
    ServiceBackends backends;
    backends.hotKeys.push_back(std::make_unique<FakeHotKey>());
    auto idle = std::make_unique<FakeIdleSource>();
    idle->input();
    backends.idleSources.push_back(std::move(idle));
    auto autostart = std::make_shared<FakeAutostart>();
    // Set before the backends are handed over, so the services find the login item on from the
    // start.
    autostart->enabled = true;
    backends.autostart = autostart;
    return backends;
}

// An installed 1.4 that may replace itself.
void installed(Shot& shot, QTemporaryDir& folder) {
    // The folder belongs to the caller, who declares it before the screen, so it is still there
    // for as long as the screen is.
    QFile info(folder.filePath(QStringLiteral("Info.json")));
    info.open(QIODevice::WriteOnly);
    info.write(R"({"CFBundleShortVersionString":"1.4"})");
    info.close();
    // The server is this computer's own loopback address, so these shots depend on no server
    // elsewhere.
    shot.model().setUpdateSource(
        {.server = {QStringLiteral("127.0.0.1"),
                    QUrl(QStringLiteral("https://127.0.0.1:9/latest.json")),
                    {QStringLiteral("127.0.0.1")}},
         .appFolder = folder.path()});
}

const Registration general("general", [](Shot& shot) {
    // Declared before the screen, which holds a pointer to it: locals go in reverse order, so the
    // screen is gone first.
    SystemServices services(shot.model(), fullDesktop());
    GeneralSettings screen(shot.model(), &services);
    place(screen);
    shot.take(screen, {}, kGeneralPane);
    place(screen, "awayCard");
    shot.take(screen, QStringLiteral("away"), kGeneralPane);
    place(screen, "colophonSection");
    shot.take(screen, QStringLiteral("colophon"), kGeneralPane);
});

const Registration unavailable("general-unavailable", [](Shot& shot) {
    // No backends at all: no hot keys, no idle source, no login item. The drain lets the services
    // come to that conclusion before the screen is built.
    SystemServices services(shot.model(), ServiceBackends{});
    VirtualTime::drain();
    GeneralSettings screen(shot.model(), &services);
    place(screen, "awayCard");
    shot.take(screen, {}, kGeneralPane);
});

const Registration current("version-current", [](Shot& shot) {
    QTemporaryDir folder;
    installed(shot, folder);
    // Checked 300 seconds, so five minutes, before the shot's own time.
    shot.model().setCheckedForUpdateAt(shot.time().now() - 300);
    GeneralSettings screen(shot.model(), nullptr);
    place(screen, "versionSection");
    shot.take(screen, {}, kGeneralPane);
});

const Registration available("version-available", [](Shot& shot) {
    QTemporaryDir folder;
    installed(shot, folder);
    const QString package = QStringLiteral("https://www.tamwick.nl/apps/vok/Vok-1.5.tar.xz");
    // Put on the model directly, so no check has to run. The release is dated two days before the
    // shot's time, and the notes have three points to lay out.
    shot.model().setAvailableUpdate(UpdateChecker::Available{
        UpdateManifest{QStringLiteral("1.5"), package, shot.time().now() - 2 * 86400,
                       QStringLiteral("- The week view starts on Monday everywhere.\n"
                                      "- Export to a Vok file keeps your task list.\n"
                                      "- Fixes a pause that was lost after sleep."),
                       QStringLiteral("Anna de Vries")},
        QUrl(package)});
    // A session is running while the update is on offer, so the section is taken in that
    // situation.
    shot.model().tracker()->start(
        Project{.serial = QStringLiteral("P26014"), .name = QStringLiteral("Facade")}, {}, {});
    GeneralSettings screen(shot.model(), nullptr);
    place(screen, "versionSection");
    shot.take(screen, {}, kGeneralPane);
});

const Registration failed("version-error", [](Shot& shot) {
    QTemporaryDir folder;
    installed(shot, folder);
    // The text is set by hand, long enough to show how the section deals with a full sentence of
    // error.
    shot.model().setUpdateError(
        QStringLiteral("Could not reach tamwick.nl. The internet connection appears to be "
                       "offline."));
    GeneralSettings screen(shot.model(), nullptr);
    place(screen, "versionSection");
    shot.take(screen, {}, kGeneralPane);
});

const Registration personal("personal", [](Shot& shot) {
    AppModel& model = shot.model();
    const Project facade{.serial = QStringLiteral("P26014"),
                         .name = QStringLiteral("Facade"),
                         .clientName = QStringLiteral("Harbour Lofts")};
    // One session a day going back from yesterday, each ten minutes longer than the last: day 0
    // gives 3 hours, day 11 gives 4 hours 50. Together they make 47 hours.
    for (int day = 0; day < 12; ++day)
        saveSession(model, facade, shot.time().now() - (day + 1) * 86400, 3 * 3600 + day * 600);
    model.settings()->setMachineName(QStringLiteral("Anna de Vries"));
    PersonalSettings screen(model);
    // Fixed suggestions, so the picture does not depend on the names known to the computer it is
    // taken on.
    screen.setSuggestionSource([] {
        return QStringList{QStringLiteral("studio-anna"), QStringLiteral("Anna de Vries"),
                           QStringLiteral("anna")};
    });
    place(screen);
    // The fact ends in "…" until its count is in. The widget is looked up on each try and
    // dereferenced, so it has to exist from the start.
    settle([&] {
        const QString shown =
            screen.findChild<QWidget*>(QStringLiteral("sessionsFact"))->accessibleName();
        return !shown.endsWith(QStringLiteral("…"));
    });
    shot.take(screen, {}, kGeneralPane);
    place(screen, "dataCard");
    shot.take(screen, QStringLiteral("data"), kGeneralPane);
});

} // namespace
} // namespace vok::shots

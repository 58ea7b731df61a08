#include "Shots.h"

#include "AppSettings.h"
#include "app/views/settings/AdministrationEditor.h"
#include "app/views/settings/AdministrationSettings.h"
#include "app/views/settings/EmptyingSheet.h"
#include "app/views/settings/StudioSettings.h"

#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>

namespace vok::shots {
namespace {

const QSize kSetupPane(965, 760);

const Administration::Scheme kMarrowby{
    .prefix = QStringLiteral("MW.R."), .includesYear = true, .digits = 3};

Administration marrowby() {
    return {.id = QStringLiteral("9F0C2A41-6B3E-4D7A-A1C2-5E8F90B1D234"),
            .name = QStringLiteral("Marrowby Architects"),
            .numbering = Administration::Numbering::automatic(kMarrowby)};
}

// Opens studio books whose folder and sharing are as given.
void openStudio(Shot& shot, const QString& folder, bool sharing) {
    AppModel& model = shot.model();
    model.addAdministration(marrowby());
    testing::run(model.switchTo(marrowby()));
    model.settings()->setSharedFolderPath(folder);
    model.settings()->setSharedSyncEnabled(sharing);
    model.settings()->setMachineName(QStringLiteral("Iris"));
}

// The page scrolled to its end, for the cards under the fold.
void scrollToEnd(QWidget& page) {
    if (auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("scrollArea"))) {
        page.layout()->activate();
        QCoreApplication::processEvents();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    }
}

const Registration administrations("administrations", [](Shot& shot) {
    AppModel& model = shot.model();
    model.addAdministration(marrowby());
    AdministrationSettings page(model);
    shot.take(page, {}, kSetupPane);
});

const Registration administrationEditor("administration-editor", [](Shot& shot) {
    AdministrationEditor sheet(marrowby(), {});
    shot.take(sheet);
    sheet.show();
    scrollToEnd(sheet);
    shot.take(sheet, QStringLiteral("end"));
    // The keyboard's focus on Qt's own button, on a switch and on a choice of digits.
    for (const char* part : {"cancelButton", "yearToggle", "digits3"})
        shot.take(sheet, QStringLiteral("focus-") + QLatin1String(part), {},
                  sheet.findChild<QWidget*>(QLatin1String(part)));
});

const Registration added("administration-new", [](Shot& shot) {
    AdministrationEditor sheet(newAdministration(), {});
    shot.take(sheet);
});

const Registration emptying("administration-empty", [](Shot& shot) {
    ClearAdministrationSheet sheet(marrowby(), {});
    shot.take(sheet);
});

// The page scrolled so that a card is at the top.
void scrollToCard(QWidget& page, const char* card) {
    auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("scrollArea"));
    QWidget* target = page.findChild<QWidget*>(QLatin1String(card));
    if (!scroll || !target)
        return;
    page.layout()->activate();
    QCoreApplication::processEvents();
    const int top = target->mapTo(scroll->widget(), QPoint(0, 0)).y();
    scroll->verticalScrollBar()->setValue(top - 16);
}

// Shows the page and lets the pass its showing starts finish.
void showSettled(StudioSettings& page, AppModel& model) {
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(kSetupPane);
    page.show();
    testing::settle(
        [&model] { return !model.isSharing() && (model.shareSummary() || model.shareError()); });
    testing::VirtualTime::drain();
}

const Registration none("studio-none", [](Shot& shot) {
    openStudio(shot, {}, false);
    StudioSettings page(shot.model());
    shot.take(page, {}, kSetupPane);
    page.show();
    scrollToCard(page, "projectList");
    shot.take(page, QStringLiteral("sharing"), kSetupPane);
});

const Registration studioLocal("studio-local", [](Shot& shot) {
    StudioSettings page(shot.model());
    shot.take(page, {}, kSetupPane);
});

const Registration studioShared("studio-shared", [](Shot& shot) {
    QTemporaryDir folder;
    openStudio(shot, folder.path(), true);
    AppModel& model = shot.model();
    StudioSettings page(model);
    showSettled(page, model);
    // Nobody else yet: the status line has the row to itself.
    page.show();
    scrollToCard(page, "projectList");
    shot.take(page, QStringLiteral("alone"), kSetupPane);
    // Two colleagues, as a pass over a busy studio folder would report them.
    SharedFolderSync::Summary summary = *model.shareSummary();
    summary.peersSeen = 2;
    summary.peerNames = {QStringLiteral("Anna de Vries"), QStringLiteral("Bram Kuipers")};
    model.setShareSummary(summary);
    model.setLastAutoUploadAt(testing::kWednesdayMorning - 240);
    if (auto* seen = page.findChild<QToolButton*>(QStringLiteral("computersSeenToggle")))
        seen->click();
    testing::VirtualTime::drain();
    shot.take(page, {}, kSetupPane);
    page.show();
    scrollToCard(page, "projectList");
    shot.take(page, QStringLiteral("sharing"), kSetupPane);
    page.show();
    scrollToEnd(page);
    shot.take(page, QStringLiteral("end"), kSetupPane);
});

// The automatic pass failed: its whole sentence under Last checked.
const Registration handInFailed("studio-handin-failed", [](Shot& shot) {
    QTemporaryDir folder;
    openStudio(shot, folder.path(), true);
    AppModel& model = shot.model();
    model.settings()->setAutoUploadEnabled(true);
    StudioSettings page(model);
    showSettled(page, model);
    // The page's first pass ends before the failure is set: its success would clear it.
    testing::settle([&model] { return model.lastAutoUploadAt() || model.autoUploadError(); });
    testing::VirtualTime::drain();
    model.setAutoUploadError(QStringLiteral(
        "Could not hand in week 10: the studio folder /media/studio-nas/Projects refused the "
        "write (permission denied). Vok tries again at the next pass."));
    testing::VirtualTime::drain();
    page.show();
    scrollToCard(page, "yourHours");
    shot.take(page, {}, kSetupPane);
});

// An empty folder on this computer's own disk, as a share that is down leaves it.
const Registration unconfirmed("studio-unconfirmed", [](Shot& shot) {
    QTemporaryDir root;
    openStudio(shot, root.path(), true);
    AppModel& model = shot.model();
    model.setSystemDriveTest([](const QString&) { return true; });
    testing::run(model.shareNow(true, false));
    StudioSettings page(model);
    showSettled(page, model);
    testing::VirtualTime::drain();
    shot.take(page, {}, kSetupPane);
});

const Registration unreachable("studio-unreachable", [](Shot& shot) {
    QTemporaryDir root;
    openStudio(shot, root.filePath(QStringLiteral("Volumes/Marrowby")), true);
    AppModel& model = shot.model();
    StudioSettings page(model);
    showSettled(page, model);
    // The page's first pass ends before the failure is set: its success would clear it.
    testing::settle([&model] { return model.lastAutoUploadAt() || model.autoUploadError(); });
    testing::VirtualTime::drain();
    model.setAutoUploadError(QStringLiteral("The studio folder is not mounted."));
    testing::VirtualTime::drain(); // the layouts settle over several passes
    shot.take(page, {}, kSetupPane);
    page.show();
    scrollToCard(page, "projectList");
    shot.take(page, QStringLiteral("sharing"), kSetupPane);
    shot.take(page, QStringLiteral("end"), kSetupPane);
});

} // namespace
} // namespace vok::shots

/*
 * Takes the connection badge, the explanation of the connection and the help texts in their
 * different states. connectedBooks brings the shot's model into books with a shared folder, and
 * the registrations then put a summary, an error or another path on that same model. takeInfo
 * builds the explanation on it, waits for the headline to change and measures the height before
 * the picture is taken. The model's state is set first, so the widget meets it as it is built.
 */
#include "Shots.h"

#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/ConnectionInfo.h"
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Motion.h"
#include "model/HelpBook.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace vok::shots {
namespace {

// Opens books of a studio on the shot's computer, pointed at a folder that exists.
AppModel& connectedBooks(Shot& shot, bool sharing = true) {
    AppModel& model = shot.model();
    const Administration studio{.id = QStringLiteral("studio"),
                                .name = QStringLiteral("Studio Vos")};
    model.addAdministration(studio);
    // The switch has to be finished first: settings() is asked for after it, when the studio's
    // books are the ones open.
    testing::run(model.switchTo(studio));
    const QString folder = shot.computer().root.filePath(QStringLiteral("share"));
    QDir().mkpath(folder);
    model.settings()->setSharedFolderPath(folder);
    model.settings()->setSharedSyncEnabled(sharing);
    // Drops whatever status the steps above left on the model, so the shot starts without one.
    model.setStatus(std::nullopt);
    return model;
}

// The badge as it looks now, drawn sharp for the shot's pixel ratio.
QLabel* frozen(QWidget& widget) {
    // Lets show() polish and lay out the widget without a window appearing. The size hint is read
    // after that, once the style is in it.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.show();
    widget.resize(widget.sizeHint());
    // Twice the pixels at a ratio of 2: a badge of 100 by 24 gives an image of 200 by 48 that
    // still draws at 100 by 24.
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage starts with undefined pixels, and DrawChildren alone leaves out the widget's
    // own background, so this fill is what lies behind the badge.
    image.fill(Qt::transparent);
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    widget.hide();
    // The label has no parent yet; the layout it is added to takes it over. Its picture no longer
    // depends on the widget.
    auto* label = new QLabel;
    label->setPixmap(QPixmap::fromImage(image));
    return label;
}

// Four states, each without and with detail, give eight labels in one column. A badge lives for
// one round of the inner loop, so a picture of it goes into the column instead of the badge
// itself.
const Registration badgeStates("connection-badge-states", [](Shot& shot) {
    AppModel& model = connectedBooks(shot, false);
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    // These run in order on one model and build on each other: sharing off, sharing on with no
    // result yet, three peers seen, then an error after that summary. Moving one changes what the
    // later ones start from.
    const std::function<void()> states[] = {
        [] {},
        [&] { model.settings()->setSharedSyncEnabled(true); },
        [&] { model.setShareSummary(SharedFolderSync::Summary{.peersSeen = 3}); },
        [&] { model.setShareError(QStringLiteral("Cannot reach the studio folder.")); },
    };
    for (const auto& state : states) {
        state();
        for (const bool detail : {false, true}) {
            ConnectionBadge badge(model);
            badge.setShowsDetail(detail);
            column->addWidget(frozen(badge));
        }
    }
    shot.take(page);
});

// The explanation in a panel-wide strip, once the disk was looked at.
void takeInfo(Shot& shot, AppModel& model, const std::function<void(ConnectionInfo&)>& then = {}) {
    ConnectionInfo info(model, {});
    info.setFixedWidth(380);
    // The text the headline is built with serves as the mark for "not looked yet". The headline
    // after the look has to differ from it, or the condition below stays false.
    auto* headline = info.findChild<QLabel*>(QStringLiteral("headline"));
    const QString before = headline->text();
    testing::settle([&] { return headline->text() != before; });
    // Runs after the wait and before the measuring, so whatever it unfolds counts in the height.
    if (then)
        then(info);
    // Applies pending layout changes now, so that heightForWidth(380) measures the present
    // contents and the picture is neither cut off nor too tall.
    info.layout()->activate();
    shot.take(info, {}, QSize(380, info.heightForWidth(380)));
}

// Two peers seen, and the last share 90 seconds before the fixed morning.
const Registration online("connection-info-online", [](Shot& shot) {
    AppModel& model = connectedBooks(shot);
    model.setShareSummary(SharedFolderSync::Summary{.peersSeen = 2});
    model.setLastSharedAt(testing::kWednesdayMorning - 90);
    takeInfo(shot, model);
});

// The summary keeps its defaults, with no peers filled in: sharing gave a result, but nobody else
// is named in it.
const Registration alone("connection-info-online-alone", [](Shot& shot) {
    AppModel& model = connectedBooks(shot);
    model.setShareSummary(SharedFolderSync::Summary{});
    takeInfo(shot, model);
});

// Sharing is on with neither a summary nor an error set, so the model has no result to report yet.
const Registration checking("connection-info-checking",
                            [](Shot& shot) { takeInfo(shot, connectedBooks(shot)); });

// The folder itself exists here; the error on the model is what makes this the offline case.
const Registration offline("connection-info-offline", [](Shot& shot) {
    AppModel& model = connectedBooks(shot);
    model.setShareError(QStringLiteral("The studio folder did not answer in time."));
    takeInfo(shot, model);
});

// Just the "media" folder is made. The shared path goes on to NAS/studio below it, which is not
// there, and the volume address tells the model where that drive belongs.
const Registration driveAway("connection-info-offline-drive", [](Shot& shot) {
    AppModel& model = connectedBooks(shot);
    const QString volumes = shot.computer().root.filePath(QStringLiteral("media"));
    QDir().mkpath(volumes);
    // The path is captured by value, since the model keeps the function and can call it later.
    model.setVolumes([volumes] { return Volumes({}, {volumes}, QString()); });
    model.settings()->setSharedFolderPath(volumes + QStringLiteral("/NAS/studio"));
    model.settings()->setSharedVolumeAddress(QStringLiteral("smb://nas.local/studio"));
    model.setShareError(QStringLiteral("Cannot reach the studio folder."));
    takeInfo(shot, model);
});

// Unlike the drive shot, this one sets no volume address: the path simply points at a folder that
// is not made here. The first picture has the help unfolded, the second catches it on the way.
const Registration moved("connection-info-offline-moved", [](Shot& shot) {
    AppModel& model = connectedBooks(shot);
    model.settings()->setSharedFolderPath(shot.computer().root.filePath(QStringLiteral("old")));
    model.setShareError(QStringLiteral("Cannot reach the studio folder."));
    takeInfo(shot, model, [](ConnectionInfo& info) {
        info.findChild<QAbstractButton*>(QStringLiteral("helpButton"))->click();
    });
    // Half way through "More help" unfolding the answer.
    ConnectionInfo info(model, {});
    info.setFixedWidth(380);
    info.setAttribute(Qt::WA_DontShowOnScreen);
    info.show();
    // Lets the first layout happen before the click, so the unfolding starts from a finished
    // state.
    QCoreApplication::processEvents();
    // Motion is allowed for the click alone, so that it starts an animation, and is off again for
    // what follows.
    Motion::setAllowed(true);
    info.findChild<QAbstractButton*>(QStringLiteral("helpButton"))->click();
    Motion::setAllowed(false);
    // Paused before the time is set, or the event passes below would carry the animation on. With
    // a duration of 200 ms it stops at 40; on a cubic ease-out that is 1 - 0.8³, or 0.49 of the
    // way.
    for (QVariantAnimation* run : info.findChildren<QVariantAnimation*>()) {
        run->pause();
        // A fifth of the time is about half the way on an ease-out.
        run->setCurrentTime(run->duration() / 5);
    }
    // Several passes, because a layout that changes inside can post a new request to the one
    // around it.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    info.layout()->activate();
    shot.take(info, QStringLiteral("midway"), QSize(380, info.heightForWidth(380)));
});

// The shot's model as it comes, with no studio added and no folder set.
const Registration infoLocal("connection-info-local",
                             [](Shot& shot) { takeInfo(shot, shot.model()); });

// The folder is set and exists in this case too; the difference with the checking shot is that
// sharing is switched off.
const Registration noFolder("connection-info-no-folder",
                            [](Shot& shot) { takeInfo(shot, connectedBooks(shot, false)); });

const Registration answer("help-answer", [](Shot& shot) {
    QWidget page;
    page.setFixedWidth(420);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(18, 18, 18, 18);
    // The topic is dereferenced at once, so "offline" has to be in the help book.
    column->addWidget(new HelpAnswer(shot.model(), *HelpBook::topic(QStringLiteral("offline"))));
    column->activate();
    shot.take(page, {}, QSize(420, page.heightForWidth(420)));
});

// Opened as a person opens it, by a click on its link: the popover at the size it gives
// itself on the screen, edge and all.
const Registration popover("help-link-popover", [](Shot& shot) {
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    auto* link = new HelpLink(shot.model(), QStringLiteral("studio-folder"));
    column->addWidget(link);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    // The page is shown before the click, so that the popover has a visible link to open from.
    page.show();
    link->button()->click();
    // Fetched after the click and dereferenced, so the click must have made the popover. Its size
    // is read after the passes below, when it has settled.
    HelpPopover& popover = *link->popover();
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::processEvents();
    shot.take(popover, {}, popover.size());
});

} // namespace
} // namespace vok::shots

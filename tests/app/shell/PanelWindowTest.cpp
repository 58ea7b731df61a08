/*
 * Checks where the tray's panel window opens, how much height it has there, and that it stays
 * steady while its cards fold. Placement and room are computed from plain rectangles and need no
 * window. The fold tests show the real popup, wait until its layout is at rest, measure it, and
 * then move the running animations by hand to chosen times. After each step they compare positions
 * or heights with the measurement at rest.
 */
#include "app/PanelWindow.h"

#include "Fixtures.h"
#include "app/views/components/Motion.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"
#include "model/ModelHarness.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QVariantAnimation>
#include <QWindow>
#include <gmock/gmock.h>

#include <vector>

namespace vok {
namespace {

using testing::addProjects;
using testing::run;
using testing::VirtualTime;

TEST(PanelWindowTest, PlacementStaysOnTheFreeAreaNearTheTray) {
    const QRect screen(0, 32, 1280, 768); // a top bar of 32 pixels
    const QRect bottomBar(0, 0, 1280, 760);
    struct Case {
        const char* what;
        QRect available;
        QPoint click;
        QRect expected;
    };
    // The panel is centred on the click and then pushed back inside the free area. A click at 640
    // gives a left edge of 640 - 190 = 450, while one at 1270 is held at 1280 - 380 = 900. Above
    // the bottom bar the top lies at 760 - 500 = 260.
    const Case cases[] = {
        {"centred under a click in the top bar", screen, {640, 16}, {450, 32, 380, 500}},
        {"kept off the right edge", screen, {1270, 16}, {900, 32, 380, 500}},
        {"kept off the left edge", screen, {10, 16}, {0, 32, 380, 500}},
        {"above a bottom tray", bottomBar, {1200, 780}, {900, 260, 380, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelWindow::placement({380, 500}, c.click, c.available), c.expected) << c.what;
}

// When 900 pixels do not fit into 400, the overflow has to go past the bottom edge, so only the
// top is checked.
TEST(PanelWindowTest, APanelTallerThanTheScreenKeepsItsTopVisible) {
    const QRect available(0, 32, 1280, 400);
    const QRect frame = PanelWindow::placement({380, 900}, {640, 16}, available);
    EXPECT_EQ(frame.top(), 32);
}

TEST(PanelWindowTest, TheRoomIsTheFreeAreaBetweenTheTrayAndTheFarEdge) {
    const QRect underTopBar(0, 28, 1366, 740); // 1366x768 with a 28-pixel top bar
    const QRect overBottomBar(0, 0, 1366, 740);
    struct Case {
        const char* what;
        QRect available;
        QPoint click;
        int expected;
    };
    // A click in a bar, outside the free area, leaves the whole 740 pixels. Inside it, the room
    // begins 4 pixels from the click and runs to the farther edge: from 100 + 4 down to 768 leaves
    // 664, and from 600 - 4 up to 0 leaves 596.
    const Case cases[] = {
        {"a click in the top bar", underTopBar, {1200, 14}, 740},
        {"a click inside the free area, upper half", underTopBar, {600, 100}, 768 - 104},
        {"a click in the bottom bar", overBottomBar, {1200, 754}, 740},
        {"a click inside the free area, lower half", overBottomBar, {600, 600}, 596},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelWindow::room(c.click, c.available), c.expected) << c.what;
}

// Where the watched parts were, in the window, at each paint of the window or a part.
class PaintedPlaces : public QObject {
public:
    // Every part must be a descendant of the window, as its place is mapped into the window's
    // coordinates. The widgets are not owned here and have to outlive any call to places().
    PaintedPlaces(QWidget* window, std::vector<QWidget*> parts)
        : m_window(window)
        , m_parts(std::move(parts)) {
        window->installEventFilter(this);
        for (QWidget* part : m_parts)
            part->installEventFilter(this);
    }
    // Gives the rectangles in the order the parts were passed in, so two results can be compared
    // entry by entry.
    std::vector<QRect> places() const {
        std::vector<QRect> all;
        for (const QWidget* part : m_parts)
            all.emplace_back(part->mapTo(m_window, QPoint(0, 0)), part->size());
        return all;
    }
    // One entry for each paint event, so a single frame may add several.
    std::vector<std::vector<QRect>> seen;

protected:
    // Filters run before the widget handles the event, so the places noted are the ones about to
    // be drawn. Returning false lets the paint go on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            seen.push_back(places());
        return false;
    }

private:
    QWidget* m_window;
    std::vector<QWidget*> m_parts;
};

// The real popup on one computer's model, shown under the screen's top edge.
class PanelWindowFold : public testing::ModelTest {
protected:
    void SetUp() override { run(model->bootstrap()); }

    // Clicks 4 pixels below the top of the free area, at the middle of the screen's width. Returns
    // false if the window is not exposed in time, so callers must assert on it before they measure
    // anything.
    static bool showUnderTheTopEdge(PanelWindow& window) {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        window.showAt(QPoint(screen.center().x(), screen.top() + 4));
        return QTest::qWaitForWindowExposed(&window);
    }
};

// The popup grows while the details card folds open. Its layouts catch up one level at a time,
// and the desktop may ask for a frame between any two of them: no frame shows the clock cut or
// the title lifted.
TEST_F(PanelWindowFold, NoFrameOfAFoldDrawsTheHeaderElsewhere) {
    addProjects(*model, {testing::kFacade});
    model->setPendingNote(QStringLiteral("North side\nwindows and doors"));
    run(model->start(testing::kFacade));
    TrackerPopover* panel = assemblePanel(*model);
    PanelWindow window(panel);
    ASSERT_TRUE(showUnderTheTopEdge(window));
    // Pending work and layout passes must be over before the places at rest are taken, or a late
    // layout would look like a jump during the fold.
    VirtualTime::drain();
    for (int pass = 0; pass < 10; ++pass)
        QCoreApplication::processEvents();
    auto* readout = panel->findChild<QWidget*>(QStringLiteral("readout"));
    ASSERT_NE(readout, nullptr);
    std::vector<QWidget*> header = {readout->findChild<QWidget*>(QStringLiteral("elapsedTime")),
                                    readout->findChild<QWidget*>(QStringLiteral("numberAndTitle"))};
    // A missing child would be null here and crash the recorder, so the test ends first.
    ASSERT_THAT(header, ::testing::Not(::testing::Contains(nullptr)));
    PaintedPlaces paints(&window, header);
    // The reference for every later frame, taken before any fold begins.
    const std::vector<QRect> rest = paints.places();
    // Sends the native window an update request directly, so it repaints at once with whatever
    // geometry the widgets have at that moment.
    const auto frame = [&window] {
        QEvent update(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window.windowHandle(), &update);
    };
    // The switch is static and outlives the test. Nothing up to the line that turns it off again
    // can end the test early; the assertions come after it.
    Motion::setAllowed(true);
    for (const bool shown : {true, false}) {
        panel->state().setShowsDetails(shown);
        // Milliseconds into the fold. Running animations are set to these times rather than
        // played, and a shorter one is held at its own duration.
        for (const int step : {16, 33, 66, 120}) {
            for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
                if (run->state() == QAbstractAnimation::Running)
                    run->setCurrentTime(qMin(step, run->duration()));
            // Only layout requests are delivered, each round followed by a frame, so half-finished
            // layouts do get painted. A full event pass could settle everything before the first
            // frame.
            for (int level = 0; level < 12; ++level) {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                frame();
            }
        }
    }
    Motion::setAllowed(false);
    // Without any recorded paint the comparison below would pass with nothing checked.
    EXPECT_FALSE(paints.seen.empty());
    // Turns the rectangles into text so that a failed comparison prints readable places.
    const auto text = [](const std::vector<QRect>& places) {
        std::string all;
        for (const QRect& place : places)
            all += QStringLiteral("(%1,%2 %3x%4) ")
                       .arg(place.x())
                       .arg(place.y())
                       .arg(place.width())
                       .arg(place.height())
                       .toStdString();
        return all;
    };
    for (const std::vector<QRect>& frame : paints.seen)
        ASSERT_EQ(text(frame), text(rest)) << "the clock, then the title";
}

// On a screen too short for the whole list, the connection explanation's fold takes its room
// from the list alone, a little more at each frame: the panel keeps its height.
TEST_F(PanelWindowFold, AFoldOnAFullHeightPanelTakesItsRoomFromTheList) {
    QList<Project> projects;
    for (int i = 0; i < 12; ++i)
        projects.append({.serial = QStringLiteral("2024-%1").arg(100 + i),
                         .name = QStringLiteral("Project %1").arg(i)});
    addProjects(*model, projects);
    model->setProjectFilter(QStringLiteral("Project"));
    TrackerPopover* panel = assemblePanel(*model);
    PanelWindow window(panel);
    ASSERT_TRUE(showUnderTheTopEdge(window));
    VirtualTime::drain();
    // Several passes, because handling one layout request can post the next.
    const auto settleAll = [] {
        for (int pass = 0; pass < 10; ++pass)
            QCoreApplication::processEvents();
    };
    settleAll();
    // As if the screen ended 40 pixels above the panel's foot: the list has more to give
    // than the explanation takes.
    panel->setHeightLimit(panel->height() - 40);
    settleAll();
    const int full = panel->height();
    auto* rows = panel->findChild<QWidget*>(QStringLiteral("projectRows"));
    auto* fold = panel->findChild<QWidget*>(QStringLiteral("connectionInfoAreaFold"));
    ASSERT_NE(rows, nullptr);
    ASSERT_NE(fold, nullptr);
    // The explanation is still folded away, so the list's height now is the whole room that the
    // two will share.
    const int listAndFold = rows->height();

    Motion::setAllowed(true);
    // Opens the explanation and then closes it from the state the first round left.
    for (const bool shown : {true, false}) {
        panel->state().setShowsConnectionInfo(shown);
        int list = rows->height();
        for (const int step : {0, 10, 20, 40, 60, 90, 120, 150, 180}) {
            for (QVariantAnimation* run : panel->findChildren<QVariantAnimation*>())
                if (run->state() == QAbstractAnimation::Running)
                    run->setCurrentTime(qMin(step, run->duration()));
            settleAll();
            EXPECT_EQ(panel->height(), full) << step << " ms";
            // A hidden fold takes no room whatever height it reports, so it counts as 0. While
            // visible, each pixel it has must be missing from the list: 20 for the fold means 20
            // fewer for the rows.
            EXPECT_EQ(rows->height() + (fold->isVisible() ? fold->height() : 0), listAndFold)
                << step << " ms";
            // Besides the right sum, the list may move one way only: never growing while the fold
            // opens, never shrinking while it closes. A jump back within an animation would show
            // as a flicker.
            if (shown)
                EXPECT_LE(rows->height(), list) << step << " ms";
            else
                EXPECT_GE(rows->height(), list) << step << " ms";
            list = rows->height();
        }
    }
    Motion::setAllowed(false);
}

} // namespace
} // namespace vok

#include "app/PanelWindow.h"

#include <gmock/gmock.h>

namespace vok {
namespace {

TEST(PanelWindowTest, PlacementStaysOnTheFreeAreaNearTheTray) {
    const QRect screen(0, 32, 1280, 768); // a top bar of 32 pixels
    const QRect bottomBar(0, 0, 1280, 760);
    struct Case {
        const char* what;
        QRect available;
        QPoint click;
        QRect expected;
    };
    const Case cases[] = {
        {"centred under a click in the top bar", screen, {640, 16}, {450, 32, 380, 500}},
        {"kept off the right edge", screen, {1270, 16}, {900, 32, 380, 500}},
        {"kept off the left edge", screen, {10, 16}, {0, 32, 380, 500}},
        {"above a bottom tray", bottomBar, {1200, 780}, {900, 260, 380, 500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelWindow::placement({380, 500}, c.click, c.available), c.expected) << c.what;
}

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
    const Case cases[] = {
        {"a click in the top bar", underTopBar, {1200, 14}, 740},
        {"a click inside the free area, upper half", underTopBar, {600, 100}, 768 - 104},
        {"a click in the bottom bar", overBottomBar, {1200, 754}, 740},
        {"a click inside the free area, lower half", overBottomBar, {600, 600}, 596},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PanelWindow::room(c.click, c.available), c.expected) << c.what;
}

} // namespace
} // namespace vok

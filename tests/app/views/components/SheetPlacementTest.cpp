#include "Fixtures.h"
#include "ScreenRooms.h"
#include "Sheets.h"
#include "app/views/components/ScreenRoom.h"

#include <QDialog>
#include <QPointer>
#include <QRandomGenerator>
#include <QWidget>

namespace vok {
namespace {

using testing::AvailableRoomScope;
using testing::kSheets;
using testing::rectText;
using testing::SheetOpening;

// Whether `frame`'s middle lies on `over`'s (a pixel either way for halves).
bool centredOver(const QRect& frame, const QRect& over) {
    const QPoint off = frame.center() - over.center();
    return qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1;
}

// The rule over any window, sheet and screen: the sheet keeps its size, lies inside the room
// when it fits, and along each axis is either centred over its window or against the edge of
// the room it would have crossed.
TEST(SheetPlacement, CentresOverItsWindowThenKeepsInsideTheRoom) {
    QRandomGenerator random(49);
    for (int run = 0; run < 2000; ++run) {
        const QRect room(random.bounded(-2000, 2000), random.bounded(-2000, 2000),
                         random.bounded(200, 2600), random.bounded(200, 1600));
        const QRect over(room.left() + random.bounded(-600, room.width() + 200),
                         room.top() + random.bounded(-600, room.height() + 200),
                         random.bounded(1, 1800), random.bounded(1, 1200));
        const QSize size(random.bounded(1, room.width() + 200),
                         random.bounded(1, room.height() + 200));
        const QRect frame = sheetPlacement(size, over, room);
        SCOPED_TRACE(rectText(room) + " over " + rectText(over) + " → " + rectText(frame));
        ASSERT_EQ(frame.size(), size);
        QRect centred(QPoint(), size);
        centred.moveCenter(over.center());
        const auto axis = [](int start, int length, int centredStart, int low, int high) {
            if (length > high - low + 1)
                return start == low; // too big: its top-left stays in view
            if (start < low || start + length - 1 > high)
                return false;
            return start == centredStart || start == low || start + length - 1 == high;
        };
        const bool fitsCentred = room.contains(centred);
        EXPECT_TRUE(axis(frame.left(), frame.width(), centred.left(), room.left(), room.right()));
        EXPECT_TRUE(axis(frame.top(), frame.height(), centred.top(), room.top(), room.bottom()));
        if (fitsCentred) {
            EXPECT_EQ(frame, centred);
        }
    }
}

// Each sheet the program opens, over a main window away from the screen's corner under a top
// panel: centred over the window, and inside the screen where the window sits near its edge.
class SheetsOverTheirWindow : public testing::ModelTest {
protected:
    static constexpr QRect kRoom{0, 28, 1280, 772};

    static void expectPlaced(const SheetOpening& opening, QDialog& sheet, const QWidget& over) {
        SCOPED_TRACE(opening.name);
        ASSERT_TRUE(sheet.isVisible());
        const QRect frame = sheet.frameGeometry();
        const QRect expected = sheetPlacement(frame.size(), over.frameGeometry(), kRoom);
        EXPECT_EQ(frame, expected) << rectText(frame) << " over " << rectText(over.frameGeometry());
        EXPECT_TRUE(kRoom.contains(frame)) << rectText(frame);
    }
};

TEST_F(SheetsOverTheirWindow, EverySheetOpensCentredOverItsWindowAndInsideTheScreen) {
    const AvailableRoomScope scope(kRoom);
    struct Place {
        const char* what;
        QRect window;
    };
    const Place places[] = {
        {"a window in the middle", {340, 180, 820, 560}},
        {"a window near the bottom-right corner", {1000, 640, 260, 150}},
        {"a window off the top-left", {-100, 10, 300, 200}},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        QWidget window;
        window.setGeometry(place.window);
        window.show();
        for (const SheetOpening& opening : kSheets) {
            QPointer<QDialog> sheet = opening.open(*model, &window);
            ASSERT_TRUE(sheet);
            expectPlaced(opening, *sheet, window);
            if (place.window == places[0].window) {
                EXPECT_TRUE(centredOver(sheet->frameGeometry(), window.frameGeometry()))
                    << opening.name << ": " << rectText(sheet->frameGeometry());
            }
            sheet->close();
            delete sheet;
        }
    }
}

// A sheet shown a second time opens over its window again, wherever the window went meanwhile.
TEST_F(SheetsOverTheirWindow, ASheetOpenedAgainFollowsItsWindow) {
    const AvailableRoomScope scope(kRoom);
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    window.show();
    QPointer<QDialog> sheet = kSheets[1].open(*model, &window);
    ASSERT_TRUE(sheet);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->hide();
    window.move(600, 300);
    sheet->open();
    expectPlaced(kSheets[1], *sheet, window);
    delete sheet;
}

} // namespace
} // namespace vok

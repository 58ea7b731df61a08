// Where windows open under a real window manager: the launcher (on-desktop) runs this program
// on a headless X server beside Xfce's panel along the top and xfwm4, which frames and places
// the windows as a person's desktop does. Without an X display the tests skip. With
// VOK_DESKTOP_SHOTS naming a folder, each sheet's whole screen is pictured there.

#include "../views/components/Sheets.h"
#include "Fixtures.h"
#include "OnDesktop.h"
#include "Settle.h"
#include "app/VokApp.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/ScreenRoom.h"
#include "model/StudioInvite.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>

namespace vok {
namespace {

using testing::frameOf;
using testing::frameWhenPlaced;
using testing::kSheets;
using testing::near;
using testing::picture;
using testing::settledOnDesktop;
using testing::SheetOpening;
using testing::text;

class OnADesktop : public testing::ModelTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            GTEST_SKIP() << "no X display: run through on-desktop";
    }

    static QRect room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // A main window where a person left it, framed by the window manager.
    static void place(QWidget& window, const QRect& geometry) {
        window.setWindowTitle(QStringLiteral("Vok"));
        window.setGeometry(geometry);
        window.show();
        ASSERT_TRUE(settledOnDesktop(window));
    }
};

// Every sheet opens centred over its window, away from the screen's corner, and inside the
// screen where the window sits near its edge.
TEST_F(OnADesktop, EverySheetOpensCentredOverItsWindowAndInsideTheScreen) {
    ASSERT_GT(room().top(), 0) << "the panel along the top takes no room: " << text(room());
    QWidget window;
    place(window, QRect(room().left() + 340, room().top() + 170, 820, 520));
    for (const bool nearTheEdge : {false, true}) {
        SCOPED_TRACE(nearTheEdge ? "the window near the bottom-right corner"
                                 : "the window mid-way");
        if (nearTheEdge) {
            window.move(room().right() - 300, room().bottom() - 250);
            window.resize(280, 200);
            ASSERT_TRUE(settledOnDesktop(window));
        }
        const QRect over = frameOf(window);
        for (const SheetOpening& opening : kSheets) {
            SCOPED_TRACE(opening.name);
            QPointer<QDialog> sheet = opening.open(*model, &window);
            ASSERT_TRUE(sheet);
            ASSERT_TRUE(settledOnDesktop(*sheet));
            const QRect frame = frameWhenPlaced(*sheet, [&](const QRect& drawn) {
                return room().contains(drawn) &&
                       near(drawn.topLeft(), sheetPlacement(drawn.size(), over, room()).topLeft());
            });
            picture(QStringLiteral("sheet-%1-%2")
                        .arg(QString::fromLatin1(opening.name).toLower().replace(u' ', u'-'),
                             nearTheEdge ? QStringLiteral("edge") : QStringLiteral("middle")));
            EXPECT_TRUE(room().contains(frame)) << text(frame) << " in " << text(room());
            EXPECT_TRUE(near(frame.topLeft(), sheetPlacement(frame.size(), over, room()).topLeft()))
                << text(frame) << " over " << text(over);
            if (!nearTheEdge) {
                EXPECT_TRUE(near(frame.center(), over.center()))
                    << text(frame) << " over " << text(over);
            }
            sheet->close();
            delete sheet;
        }
    }
}

// "Join a studio" for an invitation the program was started with: the file window opens in
// the middle of the screen's free area, whole.
TEST_F(OnADesktop, AnInvitationAtStartOpensItsWindowInTheMiddleOfTheScreen) {
    StudioInvite invite;
    invite.name = QStringLiteral("Atelier");
    invite.folderPath = computer.root.filePath(QStringLiteral("share"));
    invite.volumeAddress = QStringLiteral("smb://nas/share");
    invite.invitedBy = QStringLiteral("Anna");
    invite.createdAt = testing::kWednesdayMorning;
    const QString path = computer.root.filePath(QStringLiteral("invite.vok"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(invite.encoded());
    out.close();

    model.reset();
    VokApp app(computer.defaults, computer.desktop(), computer.dataFolder);
    letRunOn(app.startUp());
    app.openFiles({path});
    ASSERT_TRUE(testing::settle([&] {
        QWidget* window = app.window(VokApp::WindowId::file);
        return window && window->isVisible() && app.model().pendingInvite();
    }));
    QWidget& window = *app.window(VokApp::WindowId::file);
    ASSERT_TRUE(settledOnDesktop(window));
    const QRect frame = frameWhenPlaced(window, [](const QRect& drawn) {
        return room().contains(drawn) && near(drawn.center(), room().center());
    });
    picture(QStringLiteral("invitation-at-start"));
    EXPECT_TRUE(room().contains(frame)) << text(frame) << " in " << text(room());
    EXPECT_TRUE(near(frame.center(), room().center())) << text(frame) << " in " << text(room());
}

} // namespace
} // namespace vok

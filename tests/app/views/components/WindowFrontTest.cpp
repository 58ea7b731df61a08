#include "app/views/components/WindowFront.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <gmock/gmock.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>
#include <vector>

namespace vok {
namespace {

// Keeps the scheduled attempts so a test runs them when it chooses, without waiting.
class WindowFrontTest : public ::testing::Test {
protected:
    struct Job {
        int delayMs;
        std::function<void()> run;
    };

    void SetUp() override {
        WindowFront::setScheduler([this](int delayMs, std::function<void()> job) {
            jobs.push_back({delayMs, job});
        });
    }
    void TearDown() override { WindowFront::setScheduler({}); }

    // Runs the jobs due at `delayMs` and lets the window system catch up.
    void runAt(int delayMs) {
        for (const Job& job : jobs)
            if (job.delayMs == delayMs)
                job.run();
        QCoreApplication::processEvents();
    }
    void runAll() {
        for (int delay : {0, 250, 600})
            runAt(delay);
    }

    static std::unique_ptr<QWidget> window() {
        auto window = std::make_unique<QWidget>();
        window->resize(300, 200);
        WindowFront::watch(window.get());
        return window;
    }

    static QPoint screenCentre() {
        return QGuiApplication::primaryScreen()->availableGeometry().center();
    }

    std::vector<Job> jobs;
};

TEST_F(WindowFrontTest, OneBringTriesAtOnceAndTwiceShortlyAfter) {
    auto main = window();
    WindowFront::bring(main.get());
    std::vector<int> delays;
    for (const Job& job : jobs)
        delays.push_back(job.delayMs);
    EXPECT_THAT(delays, ::testing::ElementsAre(0, 250, 600));
}

TEST_F(WindowFrontTest, ADeletedOrMissingWindowIsLeftAlone) {
    auto file = window();
    auto main = window();
    WindowFront::bring(main.get());
    main.reset(); // brought, then deleted before the attempts ran
    WindowFront::bring(nullptr);
    runAll();
    EXPECT_FALSE(file->isVisible());
}

TEST_F(WindowFrontTest, TheFirstShowCentresAndLaterBringsLeaveThePlaceAlone) {
    auto main = window();
    WindowFront::bring(main.get());
    runAt(0);
    ASSERT_TRUE(main->isVisible());
    EXPECT_LE((main->geometry().center() - screenCentre()).manhattanLength(), 1);

    main->move(10, 20);
    main->hide();
    WindowFront::bring(main.get());
    runAll();
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->pos(), QPoint(10, 20));

    // Every window has its own first show, also one watched twice.
    auto again = window();
    WindowFront::watch(again.get());
    again->move(0, 0);
    again->show();
    EXPECT_LE((again->geometry().center() - screenCentre()).manhattanLength(), 1);
}

// A window whose content arrives after it opened (a file still being read) grows about the
// middle of the screen, until the person moves it; then it grows where it was put.
TEST_F(WindowFrontTest, AWindowGrowingAfterItOpenedStaysCentredUntilMoved) {
    auto file = window();
    WindowFront::bring(file.get());
    runAt(0);
    ASSERT_TRUE(file->isVisible());
    for (const QSize size : {QSize(470, 540), QSize(420, 260), QSize(600, 520)}) {
        file->resize(size);
        QCoreApplication::processEvents();
        EXPECT_LE((file->frameGeometry().center() - screenCentre()).manhattanLength(), 1)
            << size.width() << "×" << size.height();
    }

    // The person drags it aside: the desktop moves it, and it stays put from then on.
    file->windowHandle()->setFramePosition(QPoint(40, 60));
    QCoreApplication::processEvents();
    ASSERT_EQ(file->frameGeometry().topLeft(), QPoint(40, 60));
    file->resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(file->frameGeometry().topLeft(), QPoint(40, 60));
}

// A busy desktop reports where it put a window late, in the order it was sent there, and
// leaves reports out. However many placings it lags behind, a window growing after it opened
// keeps the middle of the screen; only a place it was never sent to is the person's.
TEST_F(WindowFrontTest, AWindowGrowingWhileTheDesktopLagsStaysCentredUntilMoved) {
    QRandomGenerator random(64);
    const auto centred = [](const QWidget& window) {
        return (window.frameGeometry().center() - screenCentre()).manhattanLength() <= 1;
    };
    const auto size = [&random] {
        return QSize(random.bounded(200, 700), random.bounded(120, 560));
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        auto file = window();
        WindowFront::bring(file.get());
        runAt(0);
        ASSERT_TRUE(file->isVisible());
        // The content takes new sizes faster than the desktop answers.
        QList<QRect> sent;
        const int sizes = random.bounded(1, 12);
        for (int i = 0; i < sizes; ++i) {
            file->resize(size());
            sent.append(file->geometry());
        }
        // Its late word on some of them, in order, then the last.
        for (const QRect& place : sent) {
            if (random.bounded(2) == 0)
                QWindowSystemInterface::handleGeometryChange<
                    QWindowSystemInterface::SynchronousDelivery>(file->windowHandle(), place);
        }
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
            file->windowHandle(), sent.constLast());
        QCoreApplication::processEvents();
        file->resize(size());
        QCoreApplication::processEvents();
        EXPECT_TRUE(centred(*file)) << sizes << " sizes";

        // Put near the corner, where it was never sent, it grows there.
        const QPoint put =
            QGuiApplication::primaryScreen()->availableGeometry().topLeft() + QPoint(10, 10);
        file->windowHandle()->setFramePosition(put);
        QCoreApplication::processEvents();
        file->resize(size().boundedTo(QSize(300, 200)));
        QCoreApplication::processEvents();
        EXPECT_EQ(file->frameGeometry().topLeft(), put);
    }
}

TEST_F(WindowFrontTest, TheRetriesBringBackAWindowThatLostTheFrontButNotAClosedOne) {
    struct Case {
        const char* name;
        Qt::WindowStates before; // set after the first attempt, while another window is active
        bool close;
        bool visible;
        Qt::WindowStates after;
    };
    const Case cases[] = {
        {"minimised", Qt::WindowMinimized, false, true, Qt::WindowNoState},
        {"minimised in full screen", Qt::WindowMinimized | Qt::WindowFullScreen, false, true,
         Qt::WindowFullScreen},
        {"closed by the user", Qt::WindowNoState, true, false, Qt::WindowNoState},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobs.clear();
        auto main = window();
        QWidget other;
        WindowFront::bring(main.get());
        runAt(0);
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        main->setWindowState(c.before);
        if (c.close)
            main->close();

        runAt(250);
        EXPECT_EQ(main->isVisible(), c.visible);
        EXPECT_EQ(main->windowState(), c.after);
        if (c.visible) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(main.get(), 1000));
        }
        runAt(600);
        EXPECT_EQ(main->isVisible(), c.visible);
    }
}

} // namespace
} // namespace vok

/*
 * Runs the XCB hot key and the XCB idle time against a live X server while a second client injects
 * input through XTest. A faked key goes to the server, from there to the grab, and reaches the
 * tracker only when Qt's event loop runs, so the hot key test pumps events before it looks. Tests
 * on the fixture are skipped without a server; the last test names its own display and runs
 * anywhere.
 */
#include "app/desktop/XcbHotKey.h"
#include "app/desktop/XcbIdleTime.h"
#include "app/services/SystemServices.h"
#include "model/ModelHarness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gmock/gmock.h>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <cstdlib>

using namespace vok;
using namespace vok::testing;

namespace {

// A second client that plays the person at the keyboard and mouse through XTest.
class Person {
public:
    Person() {
        m_connection = xcb_connect(nullptr, nullptr);
        // xcb_connect returns an object even when it fails, so the error has to be asked for.
        // Leaving here keeps m_symbols null, which makes isConnected false; type and moveMouse may
        // be used only when it is true.
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~Person() {
        if (m_symbols)
            xcb_key_symbols_free(m_symbols);
        // Needed after a failed connect as well, since the connection object has to be freed all
        // the same.
        xcb_disconnect(m_connection);
    }
    bool isConnected() const { return !xcb_connection_has_error(m_connection) && m_symbols; }

    // Presses the keys in order and lets them go in reverse.
    void type(std::initializer_list<xcb_keysym_t> symbols) {
        std::vector<xcb_keycode_t> codes;
        for (xcb_keysym_t symbol : symbols) {
            // The list is allocated by the library and is null when no key on the current keyboard
            // gives the symbol; code 0 then takes its place. Of several keys the first is used.
            xcb_keycode_t* all = xcb_key_symbols_get_keycode(m_symbols, symbol);
            codes.push_back(all ? all[0] : 0);
            std::free(all);
        }
        for (xcb_keycode_t code : codes)
            fake(XCB_KEY_PRESS, code);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code)
            fake(XCB_KEY_RELEASE, *code);
        sync();
    }
    void moveMouse(int16_t x, int16_t y) {
        // With detail 0 the coordinates are absolute, counted from the root window's corner, so
        // repeating the same position moves nothing.
        xcb_test_fake_input(m_connection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_root, x, y, 0);
        sync();
    }

private:
    void fake(uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(m_connection, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    // A round trip: the server has handled every request before it.
    void sync() {
        std::free(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

constexpr xcb_keysym_t kSuper = 0xffeb, kAlt = 0xffe9, kCapsLock = 0xffe5, kT = 0x0074;

// Lets the X events arrive for a while.
void waitFor(
    int milliseconds, const std::function<bool()>& done = [] { return false; }) {
    QElapsedTimer timer;
    timer.start();
    // The default condition never holds, so the full time is spent. Running out of time is not
    // reported: the caller has to check what it waited for.
    while (timer.elapsed() < milliseconds && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class X11ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // person has already tried to connect by now, as members are built before SetUp. Skipping
        // here keeps the test body from running.
        if (qEnvironmentVariableIsEmpty("DISPLAY") || !person.isConnected())
            GTEST_SKIP() << "no X server";
    }
    Person person;
};

TEST_F(X11ServicesTest, SuperAltTTogglesTheTimerOncePerPressWithOrWithoutCapsLock) {
    EarlierJobsEnded settled;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    auto model = computer.makeModel();
    const Project design{.serial = QStringLiteral("2024-001"), .name = QStringLiteral("Design")};
    addProjects(*model, {design});
    model->tracker()->start(design, QString(), QString());
    time->advance(120);
    // The timer stands still before the first press, with one finished entry of two minutes. So
    // the first press has to start it and the second, under Caps Lock, has to stop it.
    run(model->stop());

    ServiceBackends backends;
    backends.hotKeys.push_back(std::make_unique<XcbHotKey>());
    SystemServices services(*model, std::move(backends));
    ASSERT_TRUE(services.hotKey().isRegistered());
    int changes = 0;
    QObject::connect(model->tracker().get(), &Tracker::currentChanged, [&] { ++changes; });

    for (bool capsLock : {false, true}) {
        SCOPED_TRACE(capsLock ? "Caps Lock on" : "Caps Lock off");
        // X matches a key grab on the exact modifiers, and Caps Lock counts as one. The shortcut
        // therefore needs a grab that covers this state too.
        if (capsLock)
            person.type({kCapsLock});
        const bool wasRunning = model->tracker()->isRunning();
        const int before = changes;
        person.type({kSuper, kAlt, kT});
        // However late the press arrives on a busy machine; then a while for a second toggle.
        waitFor(20'000, [&] { return changes > before; });
        // A second toggle would bring the timer back to wasRunning, and the check below would then
        // fail.
        waitFor(200);
        EXPECT_NE(model->tracker()->isRunning(), wasRunning);
        time->advance(120);
    }
    // Another client cannot take the key while it is held; once given back it can.
    XcbHotKey other;
    EXPECT_FALSE(QCoro::waitFor(other.grab()));
    other.release();
    services.hotKey().unregister();
    EXPECT_TRUE(QCoro::waitFor(other.grab()));
    // Caps Lock is state of the server and outlasts this client, so a second press puts it back
    // off.
    person.type({kCapsLock});
}

TEST_F(X11ServicesTest, IdleTimeRisesAndDropsAtInput) {
    XcbIdleTime idle;
    // Input just before the first reading makes it start low, however long the server was idle
    // before.
    person.moveMouse(10, 10);
    const std::optional<double> start = idle.read();
    ASSERT_TRUE(start);
    std::optional<double> later;
    waitFor(20'000, [&] {
        later = idle.read();
        return later && *later >= *start + 0.5;
    });
    ASSERT_TRUE(later);
    EXPECT_GE(*later, *start + 0.5);
    person.moveMouse(200, 150);
    const std::optional<double> afterInput = idle.read();
    ASSERT_TRUE(afterInput);
    // Measured against the earlier reading and not against a fixed limit, so a slow machine does
    // not make it fail.
    EXPECT_LT(*afterInput, *later);
}

TEST(X11ServicesWithoutDisplayTest, NoDisplayMeansNoGrabAndNoIdleTime) {
    // Naming the display in the constructor makes this independent of DISPLAY, and being outside
    // the fixture keeps it from being skipped.
    XcbHotKey hotKey(QByteArrayLiteral(":4095"));
    EXPECT_FALSE(QCoro::waitFor(hotKey.grab()));
    XcbIdleTime idle(QByteArrayLiteral(":4095"));
    EXPECT_FALSE(idle.read());
}

} // namespace

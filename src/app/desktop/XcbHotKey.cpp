/*
 * Holds a global key combination on an X11 root window and turns its key events into signals. A
 * grab drops what was held, connects if needed, looks up the key code and the Num Lock bit on the
 * current keyboard, then asks for each modifier set and notes the ones granted. From then on the
 * socket notifier drives the event reader, which emits the press signal. When the connection
 * breaks, the reader clears the connection state and emits the loss, and the next grab connects
 * afresh.
 */
#include "app/desktop/XcbHotKey.h"

#include <QSocketNotifier>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace vok {

namespace {

constexpr xcb_keysym_t kKeyT = 0x0074;    // XK_t
constexpr xcb_keysym_t kNumLock = 0xff7f; // XK_Num_Lock
constexpr uint16_t kSuperAlt = XCB_MOD_MASK_4 | XCB_MOD_MASK_1;

// The first key code that types the symbol, or 0.
xcb_keycode_t keycodeOf(xcb_key_symbols_t* symbols, xcb_keysym_t symbol) {
    // The list is allocated by xcb and ends with XCB_NO_SYMBOL, so the caller frees it and an
    // empty one yields 0.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    if (!codes)
        return 0;
    const xcb_keycode_t code = codes[0];
    std::free(codes);
    return code == XCB_NO_SYMBOL ? 0 : code;
}

// The modifier bit that Num Lock sets on this keyboard (usually Mod2); 0 when none.
uint16_t numLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    const xcb_keycode_t numLock = keycodeOf(symbols, kNumLock);
    if (!numLock)
        return 0;
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply)
        return 0;
    uint16_t mask = 0;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
    const int perModifier = reply->keycodes_per_modifier;
    // The reply is a flat table of eight rows, one per modifier, each perModifier codes wide. With
    // two codes per row, a match at index 8 is row 4, giving 1 << 4 = 16, which is Mod2.
    for (int modifier = 0; modifier < 8 && !mask; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            if (codes[modifier * perModifier + i] == numLock)
                mask = static_cast<uint16_t>(1u << modifier);
        }
    }
    std::free(reply);
    return mask;
}

} // namespace

XcbHotKey::XcbHotKey(QByteArray display)
    : m_display(std::move(display)) {}

XcbHotKey::~XcbHotKey() {
    disconnectFromDisplay();
}

bool XcbHotKey::connectToDisplay() {
    if (m_connection)
        return true;
    const QByteArray name = m_display.isEmpty() ? qgetenv("DISPLAY") : m_display;
    if (name.isEmpty())
        return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screenNumber);
    // xcb_connect returns an object even on failure, which still has to be passed to
    // xcb_disconnect.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name asks for: ":0.1" gives screenNumber 1, so one step.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_root = screens.data->root;
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection),
                                                   QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XcbHotKey::readEvents);
    return true;
}

void XcbHotKey::disconnectFromDisplay() {
    // The notifier goes first, as it watches the descriptor that xcb_disconnect closes. The server
    // drops the grabs along with the connection, so the list is only cleared.
    m_notifier.reset();
    m_grabbed.clear();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

QCoro::Task<bool> XcbHotKey::grab() {
    co_return grabNow();
}

bool XcbHotKey::grabNow() {
    // Must come before m_keycode is looked up again: the old grabs can only be undone with the
    // code they were made with.
    release();
    if (!connectToDisplay())
        return false;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(m_connection);
    if (!symbols)
        return false;
    m_keycode = keycodeOf(symbols, kKeyT);
    const uint16_t numLock = numLockMask(m_connection, symbols);
    xcb_key_symbols_free(symbols);
    if (!m_keycode)
        return false;

    // The lock keys are modifiers to X: without their variants the key would not fire while
    // Caps Lock or Num Lock is on.
    std::vector<uint16_t> variants{kSuperAlt, kSuperAlt | XCB_MOD_MASK_LOCK};
    if (numLock)
        variants.insert(variants.end(),
                        {static_cast<uint16_t>(kSuperAlt | numLock),
                         static_cast<uint16_t>(kSuperAlt | numLock | XCB_MOD_MASK_LOCK)});
    // All requests are sent before any answer is awaited, so the variants don't each cost a round
    // trip.
    std::vector<xcb_void_cookie_t> cookies;
    for (const uint16_t modifiers : variants)
        cookies.push_back(xcb_grab_key_checked(m_connection, 1, m_root, modifiers, m_keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    // One refusal makes the result false, yet the granted variants stay held and listed until
    // release() or the next grab.
    bool held = true;
    for (size_t i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookies[i])) {
            // Another client holds this combination.
            std::free(error);
            held = false;
        } else {
            m_grabbed.push_back(variants[i]);
        }
    }
    // Waiting for the answers may have queued events the socket will not announce again.
    readEvents();
    return held;
}

void XcbHotKey::release() {
    if (!m_connection)
        return;
    for (const uint16_t modifiers : m_grabbed)
        xcb_ungrab_key(m_connection, m_keycode, m_root, modifiers);
    m_grabbed.clear();
    // Ungrab requests are only buffered until flushed.
    xcb_flush(m_connection);
}

void XcbHotKey::readEvents() {
    if (!m_connection)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit only marks events sent by another client, so it is masked off before
        // comparing.
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_KEY_PRESS) {
            const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
            // While the key is held, a release at 5000 is followed by a press at 5000, which is
            // skipped; a new press at 5400 counts.
            if (press->detail == m_keycode && press->time != m_lastRelease)
                Q_EMIT pressed();
        } else if (type == XCB_KEY_RELEASE) {
            m_lastRelease = reinterpret_cast<xcb_key_release_event_t*>(event)->time;
        }
        std::free(event);
    }
    // A null event means either an empty queue or a broken connection, so the two are told apart
    // here.
    if (xcb_connection_has_error(m_connection)) {
        // The display went away; a later grab connects again.
        disconnectFromDisplay();
        Q_EMIT lost();
    }
}

} // namespace vok

/*
 * Asks the X server how long ago the last input was and gives it in seconds. The connection is
 * made at the first read and kept for later ones; a read that cannot connect or gets no reply
 * yields no value.
 */
#include "app/desktop/XcbIdleTime.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace vok {

XcbIdleTime::XcbIdleTime(QByteArray display)
    : m_display(std::move(display)) {}

XcbIdleTime::~XcbIdleTime() {
    disconnectFromDisplay();
}

QCoro::Task<std::optional<double>> XcbIdleTime::idleSeconds() {
    co_return read();
}

std::optional<double> XcbIdleTime::read() {
    if (!connectToDisplay())
        return std::nullopt;
    // Sends the query and blocks until the reply arrives; the reply is the caller's to free.
    xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
        m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr);
    if (!info) {
        // A broken connection is made anew at the next read.
        if (xcb_connection_has_error(m_connection))
            disconnectFromDisplay();
        return std::nullopt;
    }
    // Dividing by a double keeps the fraction: 90500 ms becomes 90.5.
    const double seconds = info->ms_since_user_input / 1000.0;
    std::free(info);
    return seconds;
}

bool XcbIdleTime::connectToDisplay() {
    if (m_connection)
        return true;
    const QByteArray name = m_display.isEmpty() ? qgetenv("DISPLAY") : m_display;
    if (name.isEmpty())
        return false;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    // This data belongs to the connection's cache and must not be freed.
    const xcb_query_extension_reply_t* extension =
        xcb_get_extension_data(connection, &xcb_screensaver_id);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!extension || !extension->present || !screens.rem) {
        xcb_disconnect(connection);
        return false;
    }
    // Stored only after every check has passed, so a non-null m_connection implies a valid root
    // and the extension being present.
    m_connection = connection;
    m_root = screens.data->root;
    return true;
}

void XcbIdleTime::disconnectFromDisplay() {
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

} // namespace vok

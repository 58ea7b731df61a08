#pragma once

#include "app/model/ServiceBackends.h"

#include <QByteArray>

#include <memory>
#include <vector>

struct xcb_connection_t;
class QSocketNotifier;

namespace vok {

// Super+Alt+T grabbed on the X11 root window, with the Caps Lock and Num Lock variants, on a
// connection of its own, so presses arrive whichever Qt platform the program runs on.
class XcbHotKey final : public HotKeyBackend {
    Q_OBJECT
public:
    // The display named, or $DISPLAY.
    explicit XcbHotKey(QByteArray display = {});
    ~XcbHotKey() override;

    QCoro::Task<bool> grab() override;
    void release() override;

private:
    // The X server answers at once: the grab is made in one go.
    bool grabNow();
    bool connectToDisplay();
    void disconnectFromDisplay();
    void readEvents();

    QByteArray m_display;
    xcb_connection_t* m_connection = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    unsigned m_root = 0;
    unsigned char m_keycode = 0;
    std::vector<unsigned short> m_grabbed; // the modifier sets held
    // Auto-repeat sends a release and a press with one timestamp: only the first press counts.
    unsigned m_lastRelease = 0;
};

} // namespace vok

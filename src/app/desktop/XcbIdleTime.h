#pragma once

#include "app/model/ServiceBackends.h"

#include <QByteArray>

struct xcb_connection_t;

namespace vok {

// The X11 screen-saver extension's time since the last input, on a connection of its own.
class XcbIdleTime final : public IdleTimeSource {
public:
    // The display named, or $DISPLAY.
    explicit XcbIdleTime(QByteArray display = {});
    ~XcbIdleTime() override;

    QCoro::Task<std::optional<double>> idleSeconds() override;
    std::optional<double> read();

private:
    bool connectToDisplay();
    void disconnectFromDisplay();

    QByteArray m_display;
    xcb_connection_t* m_connection = nullptr;
    unsigned m_root = 0;
};

} // namespace vok

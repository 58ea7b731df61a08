#pragma once

#include "app/model/Desktop.h"

namespace vok {

// A detached shell that polls for this process every 0.2 s, then starts the executable;
// quitting ends the Qt event loop.
class ShellRelauncher final : public Relauncher {
public:
    // The process to wait for; this one by default.
    explicit ShellRelauncher(qint64 processId = 0);
    bool relaunchAfterExit(const QString& executable) override;
    void quit() override;

private:
    qint64 m_processId;
};

} // namespace vok

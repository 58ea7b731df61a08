#pragma once

#include "app/model/ServiceBackends.h"

#include <QString>

#include <memory>
#include <optional>

namespace vok {

// Whether the program starts when the user logs in. Keeps no state of its own: the desktop's
// autostart entry is read each time.
class LoginItem {
public:
    // Brings an entry that is on up to date (a failure is only logged: the entry still starts
    // the program).
    explicit LoginItem(std::shared_ptr<AutostartBackend> backend);

    bool isEnabled() const;
    // Turns the entry on or off; nothing when it already is so. Gives the reason as a sentence
    // when the change failed.
    std::optional<QString> set(bool enabled);

private:
    std::shared_ptr<AutostartBackend> m_backend;
};

} // namespace vok

#include "app/services/LoginItem.h"

#include <QtGlobal>

namespace vok {

LoginItem::LoginItem(std::shared_ptr<AutostartBackend> backend)
    : m_backend(std::move(backend)) {
    // An entry an older Vok wrote starts it without saying it is at login.
    if (const std::optional<QString> failed = m_backend->bringUpToDate())
        qWarning("vok: %s", qUtf8Printable(*failed));
}

bool LoginItem::isEnabled() const {
    return m_backend->isEnabled();
}

std::optional<QString> LoginItem::set(bool enabled) {
    if (m_backend->isEnabled() == enabled)
        return std::nullopt;
    return enabled ? m_backend->enable() : m_backend->disable();
}

} // namespace vok

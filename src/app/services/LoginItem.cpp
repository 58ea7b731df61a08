#include "app/services/LoginItem.h"

namespace vok {

LoginItem::LoginItem(std::shared_ptr<AutostartBackend> backend)
    : m_backend(std::move(backend)) {}

bool LoginItem::isEnabled() const {
    return m_backend->isEnabled();
}

std::optional<QString> LoginItem::set(bool enabled) {
    if (m_backend->isEnabled() == enabled)
        return std::nullopt;
    return enabled ? m_backend->enable() : m_backend->disable();
}

} // namespace vok

#include "app/services/GlobalHotKey.h"

namespace vok {

GlobalHotKey::GlobalHotKey(std::vector<std::unique_ptr<HotKeyBackend>> backends, QObject* parent)
    : QObject(parent)
    , m_backends(std::move(backends)) {}

GlobalHotKey::~GlobalHotKey() {
    unregister();
}

void GlobalHotKey::registerAction(std::function<void()> action) {
    m_action = std::move(action);
    if (m_holder)
        return;
    grab();
}

void GlobalHotKey::grab() {
    // A back-end that refused may still deliver presses for the part it did take: no handler
    // of an earlier attempt stays, so one press never runs the action twice.
    dropHandler();
    for (const std::unique_ptr<HotKeyBackend>& backend : m_backends) {
        HotKeyBackend* candidate = backend.get();
        m_handler = connect(candidate, &HotKeyBackend::pressed, this, [this] {
            if (m_action)
                m_action();
        });
        if (candidate->grab()) {
            m_holder = candidate;
            m_lostHandler = connect(candidate, &HotKeyBackend::lost, this, [this] {
                // The desktop took it away: the next back-end that works takes over.
                m_holder = nullptr;
                if (m_action)
                    grab();
            });
            setAvailable(true);
            return;
        }
        candidate->release();
        dropHandler();
    }
    setAvailable(false);
}

void GlobalHotKey::unregister() {
    if (m_holder) {
        m_holder->release();
        m_holder = nullptr;
    }
    dropHandler();
    m_action = nullptr;
}

void GlobalHotKey::dropHandler() {
    disconnect(m_handler);
    disconnect(m_lostHandler);
    m_handler = {};
    m_lostHandler = {};
}

void GlobalHotKey::setAvailable(bool available) {
    if (m_available == available)
        return;
    m_available = available;
    Q_EMIT availabilityChanged();
}

} // namespace vok

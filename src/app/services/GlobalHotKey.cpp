#include "app/services/GlobalHotKey.h"

#include <QPointer>

namespace vok {

GlobalHotKey::GlobalHotKey(std::vector<std::unique_ptr<HotKeyBackend>> backends, QObject* parent)
    : QObject(parent)
    , m_backends(std::move(backends)) {}

GlobalHotKey::~GlobalHotKey() {
    unregister();
}

void GlobalHotKey::registerAction(std::function<void()> action) {
    m_action = std::move(action);
    if (m_holder || m_grabbing)
        return;
    grab();
}

void GlobalHotKey::grab() {
    QCoro::Task<> grabbing = grabInTurn();
    Q_UNUSED(grabbing);
}

QCoro::Task<> GlobalHotKey::grabInTurn() {
    QPointer<GlobalHotKey> self(this);
    m_grabbing = true;
    const quint64 take = m_take;
    // A back-end that refused may still deliver presses for the part it did take: no handler
    // of an earlier attempt stays, so one press never runs the action twice.
    dropHandler();
    for (size_t i = 0; i < m_backends.size(); ++i) {
        HotKeyBackend* candidate = m_backends[i].get();
        m_handler = connect(candidate, &HotKeyBackend::pressed, this, [this] {
            if (m_action)
                m_action();
        });
        const bool grabbed = co_await candidate->grab();
        if (!self)
            co_return;
        if (m_take != take) {
            // Given up meanwhile; registered again since, it grabs anew.
            candidate->release();
            dropHandler();
            m_grabbing = false;
            if (m_action)
                grab();
            co_return;
        }
        if (grabbed) {
            m_holder = candidate;
            m_lostHandler = connect(candidate, &HotKeyBackend::lost, this, [this] {
                // The desktop took it away: the next back-end that works takes over.
                m_holder = nullptr;
                if (m_action && !m_grabbing)
                    grab();
            });
            m_grabbing = false;
            setAvailable(true);
            co_return;
        }
        candidate->release();
        dropHandler();
    }
    m_grabbing = false;
    setAvailable(false);
}

void GlobalHotKey::unregister() {
    ++m_take;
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

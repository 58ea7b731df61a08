#pragma once

#include "app/model/ServiceBackends.h"
#include "model/HotKey.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace vok {

// The one system-wide key (kHotKeyText) and what a press does. Tries its back-ends in order;
// the first that grabs the key holds it. Knows nothing of the model.
class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(std::vector<std::unique_ptr<HotKeyBackend>> backends,
                          QObject* parent = nullptr);
    ~GlobalHotKey() override;

    // Sets what a press does and grabs the key unless it is held already or being grabbed. A
    // grab that failed before is tried again. The grab goes on after this returns: the
    // desktop's answers are awaited, never waited for.
    void registerAction(std::function<void()> action);
    // Gives the key back and forgets the action.
    void unregister();

    bool isRegistered() const { return m_holder != nullptr; }
    // False after a registration found no back-end that could grab the key.
    bool isAvailable() const { return m_available; }

Q_SIGNALS:
    void availabilityChanged();

private:
    void grab();
    QCoro::Task<> grabInTurn();
    void dropHandler();
    void setAvailable(bool available);

    std::vector<std::unique_ptr<HotKeyBackend>> m_backends;
    HotKeyBackend* m_holder = nullptr;
    // The press handler on the back-end being tried or holding the key.
    QMetaObject::Connection m_handler;
    QMetaObject::Connection m_lostHandler;
    std::function<void()> m_action;
    bool m_available = true;
    bool m_grabbing = false;
    // Raised by unregister(): a grab under way then gives back what it got.
    quint64 m_take = 0;
};

} // namespace vok

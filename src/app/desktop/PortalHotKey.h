#pragma once

#include "app/model/ServiceBackends.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace vok {

// The hot key through the XDG desktop portal's GlobalShortcuts, where the portal offers it.
// The desktop may ask the person first, so binding finishes later: a refusal then counts as
// losing the key, and later grabs refuse at once.
class PortalHotKey final : public HotKeyBackend {
    Q_OBJECT
public:
    explicit PortalHotKey(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalHotKey() override;

    QCoro::Task<bool> grab() override;
    void release() override;

private Q_SLOTS:
    void onSessionCreated(uint response, const QVariantMap& results);
    void onBound(uint response, const QVariantMap& results);
    void onActivated(const QDBusObjectPath& session, const QString& shortcut, qulonglong timestamp,
                     const QVariantMap& options);

private:
    // Calls a portal method whose answer comes as the Response signal of a request object;
    // false when the call itself failed or went unanswered.
    QCoro::Task<bool> request(QString method, QVariantList arguments, QString token,
                              const char* slot);
    QCoro::Task<> bind();
    void refuse();

    QDBusConnection m_bus;
    QString m_session;
    QString m_pendingRequest;
    bool m_refused = false;
    bool m_wanted = false;
    int m_tokens = 0;
};

} // namespace vok

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// What the system services (hot key, idle monitor, reminders, login item) need of a desktop,
// as small interfaces. src/app/desktop has the real back-ends; tests use fakes. All are used on
// the main thread.
namespace vok {

// One way of grabbing the global hot key.
class HotKeyBackend : public QObject {
    Q_OBJECT
public:
    // Asks the desktop for the key; false when it refused, offers no such service or does not
    // answer soon. A refused grab may have taken part of the key: release() undoes that. One
    // grab at a time; the back-end may be deleted while one is under way.
    virtual QCoro::Task<bool> grab() = 0;
    // Gives the key back without waiting for an answer; harmless when nothing is held.
    virtual void release() = 0;

Q_SIGNALS:
    void pressed();
    // The key was taken away after a successful grab (the desktop service went away).
    void lost();
};

// One way of reading the seconds since the last keyboard or mouse input.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    // None when the desktop does not answer.
    virtual QCoro::Task<std::optional<double>> idleSeconds() = 0;
};

// The desktop's notification server.
class Notifier : public QObject {
    Q_OBJECT
public:
    struct Action {
        QString id;
        QString title;
    };
    struct Notification {
        QString requestId; // ours; the action news names it
        QString title;
        QString body;
        QList<Action> actions;
    };
    // False when no server takes notifications.
    virtual QCoro::Task<bool> canNotify() = 0;
    // Resumes once the server has it (or refused it).
    virtual QCoro::Task<> post(Notification notification) = 0;

Q_SIGNALS:
    // A button of a posted notification was pressed.
    void actionInvoked(const QString& requestId, const QString& actionId);
};

// The program's entry among the programs started at login.
class AutostartBackend {
public:
    virtual ~AutostartBackend() = default;
    virtual bool isEnabled() const = 0;
    // Each gives the reason as a sentence when it failed.
    virtual std::optional<QString> enable() = 0;
    virtual std::optional<QString> disable() = 0;
    // Brings an entry that is on but was written by an older version up to date.
    virtual std::optional<QString> bringUpToDate() { return std::nullopt; }
};

// The back-ends of the four services, each list in the order its back-ends are tried.
struct ServiceBackends {
    std::vector<std::unique_ptr<HotKeyBackend>> hotKeys;
    std::vector<std::unique_ptr<IdleTimeSource>> idleSources;
    std::shared_ptr<Notifier> notifier;
    std::shared_ptr<AutostartBackend> autostart;
};

} // namespace vok

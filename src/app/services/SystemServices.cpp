/*
 * Wires the model's session and settings to the hot key, the idle monitor and the reminders, and
 * their callbacks back to model operations. Change signals lead to refresh(), which compares what
 * it remembers of each service's inputs with their present values and sets up again only what
 * differs. A switch of books forces the reminders and the idle monitor to restart. The callbacks
 * hold or read a guarded model pointer and do nothing once the model is gone.
 */
#include "app/services/SystemServices.h"
#include "app/model/BooksFollower.h"

namespace vok {

namespace {

QString flag(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Upper-casing also keeps an id from ever reading as the lower-case word for no session.
QString sessionId(const Tracker& tracker) {
    return tracker.current() ? tracker.current()->id.toUpper() : QStringLiteral("none");
}

// Stand-ins for back-ends a desktop (or a test) does not provide.
class NoNotifier final : public Notifier {
public:
    // The answer false ends the reminder loop before its first reminder.
    QCoro::Task<bool> canNotify() override { co_return false; }
    QCoro::Task<> post(Notification) override { co_return; }
};

// LoginItem::set() returns early when isEnabled() already matches, so through it only enable() is
// reached here, and its sentence becomes the reason given to the user.
class NoAutostart final : public AutostartBackend {
public:
    bool isEnabled() const override { return false; }
    std::optional<QString> enable() override {
        return QStringLiteral("This desktop has no way to start programs at login.");
    }
    std::optional<QString> disable() override { return std::nullopt; }
};

// Puts a new Stand in place of a null pointer, so the services can use their back-end without a
// null check.
template <typename Stand, typename T>
std::shared_ptr<T> orNone(std::shared_ptr<T> given) {
    return given ? std::move(given) : std::make_shared<Stand>();
}

// A model operation started from a service's callback runs on by itself; the callback
// returns at once.
void detach(QCoro::Task<> task) {
    Q_UNUSED(task);
}

} // namespace

SystemServices::SystemServices(AppModel& model, ServiceBackends backends, QObject* parent)
    : ServiceControls(parent)
    , m_model(&model)
    , m_hotKey(std::move(backends.hotKeys))
    , m_idle(std::move(backends.idleSources), model.desktop().sleeper)
    , m_reminders(orNone<NoNotifier>(std::move(backends.notifier)), model.desktop().sleeper)
    , m_loginItem(orNone<NoAutostart>(std::move(backends.autostart))) {
    connect(&m_hotKey, &GlobalHotKey::availabilityChanged, this,
            &SystemServices::availabilityChanged);
    connect(&m_idle, &IdleMonitor::availabilityChanged, this, &SystemServices::availabilityChanged);
    connect(m_reminders.notifier().get(), &Notifier::actionInvoked, this,
            [this](const QString&, const QString& actionId) { m_reminders.route(actionId); });

    m_reminders.onPause = [this] {
        if (m_model)
            m_model->pauseSession();
    };
    m_reminders.onStop = [this] {
        if (m_model)
            detach(m_model->stop());
    };

    // Comes last because it refreshes at once, which can start a reminder loop: the connections
    // and reminder callbacks above must be in place by then.
    followBooks();
}

SystemServices::~SystemServices() {
    // Members are destroyed in reverse order, the hot key after the other services; this gives the
    // key up before any of them goes.
    m_hotKey.unregister();
}

// Session ab12 running, with reminders on, first after 30 minutes and then every 15, gives
// AB12|running|true|30|15. The elapsed time is not in the key, so its growth does not restart the
// loop.
QString SystemServices::reminderKey(const Tracker& tracker, const AppSettings& settings) {
    return QStringList{sessionId(tracker),
                       tracker.isRunning() ? QStringLiteral("running") : QStringLiteral("held"),
                       flag(settings.remindersEnabled()),
                       QString::number(settings.firstReminderMinutes()),
                       QString::number(settings.repeatReminderMinutes())}
        .join(QLatin1Char('|'));
}

// The running state is not in this key, so a pause leaves the poll, and the away period it is
// following, undisturbed.
QString SystemServices::idleKey(const Tracker& tracker, const AppSettings& settings) {
    return QStringList{sessionId(tracker), flag(settings.idleDetectionEnabled()),
                       QString::number(settings.idleMinutes()), flag(settings.idlePauses()),
                       QString::number(settings.idleStopMinutes())}
        .join(QLatin1Char('|'));
}

void SystemServices::followBooks() {
    auto* books = new BooksFollower(*m_model, this);
    const auto changed = [this] { refresh(false); };
    books->onTracker(&Tracker::currentChanged, changed);
    // A setting added to reminderKey() or idleKey() needs its signal here too, or its change goes
    // unnoticed until something else calls refresh(). The signals in the list must share one
    // member-pointer type.
    for (auto signal :
         {&AppSettings::hotKeyEnabledChanged, &AppSettings::remindersEnabledChanged,
          &AppSettings::firstReminderMinutesChanged, &AppSettings::repeatReminderMinutesChanged,
          &AppSettings::idleDetectionEnabledChanged, &AppSettings::idleMinutesChanged,
          &AppSettings::idlePausesChanged, &AppSettings::idleStopMinutesChanged})
        books->onSettings(signal, changed);
    // The running services still hold the old books.
    const auto switched = [this] { refresh(true); };
    books->afterTrackerSwitch(switched);
    books->afterSettingsSwitch(switched);
    refresh(true);
}

void SystemServices::refresh(bool force) {
    if (!m_model)
        return;
    const Tracker& tracker = *m_model->tracker();
    const AppSettings& settings = *m_model->settings();

    // The empty optional differs from either value, so the first refresh gets in here. Force is
    // not needed: the action reaches the books through the model, so a switch leaves the grab
    // valid.
    if (m_hotKeyEnabled != settings.hotKeyEnabled()) {
        m_hotKeyEnabled = settings.hotKeyEnabled();
        syncHotKey();
    }
    const QString reminders = reminderKey(tracker, settings);
    // Two books can give equal keys, for instance both without a session and with the same
    // settings; only force then moves the service to the new tracker.
    if (force || m_reminderKey != reminders) {
        m_reminderKey = reminders;
        m_reminders.sync(m_model->tracker(), settings);
    }
    const QString idle = idleKey(tracker, settings);
    if (force || m_idleKey != idle) {
        m_idleKey = idle;
        startIdleMonitor();
    }
}

void SystemServices::syncHotKey() {
    if (!m_model->settings()->hotKeyEnabled()) {
        m_hotKey.unregister();
        return;
    }
    m_hotKey.registerAction([model = m_model] {
        if (model)
            detach(model->toggle());
    });
}

void SystemServices::startIdleMonitor() {
    // The callbacks capture this guarded copy rather than the services object, and are set before
    // start() begins a poll that may call them.
    const QPointer<AppModel> model = m_model;
    m_idle.onIdleEnded = [model](const IdleReport& report) {
        if (model)
            model->setIdleReport(report);
    };
    m_idle.onPause = [model](Instant since) {
        if (model)
            detach(model->pauseForIdle(since));
    };
    m_idle.onStop = [model](Instant since) {
        if (model)
            detach(model->stopForIdle(since));
    };
    m_idle.start(m_model->tracker(), *m_model->settings());
}

} // namespace vok

/*
 * Builds the page that edits what the app does around a timer, and keeps its controls in step with
 * the stored settings. The constructor builds the cards, then follows the settings, then refreshes
 * once; refresh writes to widgets that the build methods create, so it cannot run before them. A
 * choice goes through picker or toggle into AppSettings, whose change signal runs refresh, and
 * refresh copies the stored values back into the controls. The login item and what the desktop
 * offers come from ServiceControls instead and are asked for again at each refresh.
 */
#include "app/views/settings/GeneralSettings.h"

#include "app/model/AppModel.h"
#include "app/model/BooksFollower.h"
#include "app/model/ServiceControls.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/settings/ColophonSection.h"
#include "app/views/settings/VersionSection.h"
#include "model/HotKey.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vok {

namespace {

const QString kHotKey = kHotKeyText.toString();

// The row a control sits in: disabled as a whole, so its label greys with it.
QWidget* rowOf(QWidget* control) {
    // Relies on the row being the control's direct parent, so it may be asked only once the
    // control sits in its row. Before that the parent is null, and refresh uses the result without
    // a test.
    return control->parentWidget();
}

// The stored number and the number in the label are the same, counted in minutes: 45 becomes the
// value 45 with the text "45 minutes".
QList<ValuePicker::Choice> minutes(std::initializer_list<qint64> values) {
    QList<ValuePicker::Choice> choices;
    for (const qint64 value : values)
        choices.append({value, QStringLiteral("%1 minutes").arg(value)});
    return choices;
}

} // namespace

// --- Choices and texts ---

QList<GeneralSettings::Choice> GeneralSettings::firstReminderChoices() {
    return minutes({30, 45, 60, 90, 120});
}

QList<GeneralSettings::Choice> GeneralSettings::repeatReminderChoices() {
    // Zero is an ordinary stored value here that stands for not repeating, so it needs an entry of
    // its own ahead of the durations.
    QList<Choice> choices{{0, QStringLiteral("Don’t repeat")}};
    choices.append(minutes({15, 30, 45, 60}));
    return choices;
}

QList<GeneralSettings::Choice> GeneralSettings::longTimerChoices() {
    // These values are hours, unlike the minutes of the other duration pickers: choosing "8 hours"
    // stores 8, not 480. Zero turns the flag off.
    QList<Choice> choices{{0, QStringLiteral("Never")}};
    for (const qint64 hours : {4, 6, 8, 10, 12})
        choices.append({hours, QStringLiteral("%1 hours").arg(hours)});
    return choices;
}

QList<GeneralSettings::Choice> GeneralSettings::menuBarChoices() {
    QList<Choice> choices;
    // The picker carries plain numbers, so the style is stored in the choice as its enum value.
    // The writer in buildLooks casts it back, and refresh casts the current style the same way to
    // find its entry.
    for (const AppSettings::MenuBarStyle style : AppSettings::allMenuBarStyles())
        choices.append({qint64(style), AppSettings::title(style)});
    return choices;
}

QList<GeneralSettings::Choice> GeneralSettings::timeFormatChoices() {
    // Fixed samples of the two formats, whatever the locale.
    return {{qint64(AppSettings::TimeFormat::clock), QStringLiteral("1:45")},
            {qint64(AppSettings::TimeFormat::decimal), QStringLiteral("1,75")}};
}

QList<GeneralSettings::Choice> GeneralSettings::awayAfterChoices() {
    return minutes({3, 5, 10, 15, 30});
}

QList<GeneralSettings::Choice> GeneralSettings::stopAfterChoices() {
    QList<Choice> choices{{0, QStringLiteral("Never")}};
    // Values stay in minutes while awayLabel words them, so 120 is stored and "2 hours" is shown.
    for (const qint64 value : {30, 60, 120, 240})
        choices.append({value, awayLabel(value)});
    return choices;
}

QString GeneralSettings::awayLabel(qint64 minutes) {
    // Only the whole hours offered by stopAfterChoices are spelled out. Any other number falls
    // through to minutes: 30 gives "30 minutes", and 180 would give "180 minutes" until it gets a
    // case here.
    switch (minutes) {
    case 60:
        return QStringLiteral("1 hour");
    case 120:
        return QStringLiteral("2 hours");
    case 240:
        return QStringLiteral("4 hours");
    default:
        return QStringLiteral("%1 minutes").arg(minutes);
    }
}

QString GeneralSettings::pauseDetail(bool pauses) {
    return pauses ? QStringLiteral("Held from the moment the computer went quiet, so those "
                                   "minutes are not counted. Resume carries on in the same "
                                   "session.")
                  : QStringLiteral("Vok says nothing while you are away, and offers to take the "
                                   "time off when you come back.");
}

// --- The page ---

GeneralSettings::GeneralSettings(AppModel& model, ServiceControls* services, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_services(services) {
    setObjectName(QStringLiteral("generalSettings"));
    QVBoxLayout* column = settingsPageColumn(this);
    column->addWidget(new SettingsHeader(
        QStringLiteral("General"), QStringLiteral("What Vok does while you work, at login, during "
                                                  "a timer, and when you walk away.")));
    // The order of these calls is the order of the cards down the page.
    column->addWidget(buildStartingUp());
    column->addWidget(buildWhileRunning());
    column->addWidget(buildLooks());
    column->addWidget(buildAway());
    column->addWidget(buildKeyboard());
    column->addWidget(new VersionSection(model));
    column->addWidget(new ColophonSection(model.currentVersion()));
    column->addStretch(1);

    followSettings();
    // Availability may change while the page is open. refresh then swaps the rows for idle time
    // and the hot key without building the page again.
    if (services)
        connect(services, &ServiceControls::availabilityChanged, this, &GeneralSettings::refresh);
    refresh();
}

GeneralSettings::~GeneralSettings() = default;

// Makes a picker that hands each choice to `write`. That is a plain function pointer, so the
// lambdas passed in can capture nothing and get the model as an argument. They ask it for its
// settings at the moment of the choice, so no control holds on to an AppSettings that has since
// been replaced. The picker has no parent until the caller puts it in a row.
ValuePicker* GeneralSettings::picker(const char* name, const QList<Choice>& choices,
                                     void (*write)(AppModel&, qint64)) {
    auto* picker = new ValuePicker(choices);
    picker->setObjectName(QLatin1String(name));
    connect(picker, &ValuePicker::picked, this,
            [this, write](qint64 value) { write(m_model, value); });
    return picker;
}

// The counterpart of picker for settings that are on or off, with the same rule for `write` and
// the same need for a row to own the result.
SwitchBox* GeneralSettings::toggle(const char* name, void (*write)(AppModel&, bool)) {
    auto* toggle = new SwitchBox;
    toggle->setObjectName(QLatin1String(name));
    connect(toggle, &SwitchBox::clicked, this, [this, write](bool on) { write(m_model, on); });
    return toggle;
}

QWidget* GeneralSettings::buildStartingUp() {
    auto* card = new SettingsCard(QStringLiteral("Starting up"));
    card->setObjectName(QStringLiteral("startingUpCard"));
    m_launchAtLogin = new SwitchBox;
    m_launchAtLogin->setObjectName(QStringLiteral("launchAtLogin"));
    // Does not go through toggle, because this write can fail: setLaunchAtLogin keeps the error
    // that comes back so that refresh can show it.
    connect(m_launchAtLogin, &SwitchBox::clicked, this, &GeneralSettings::setLaunchAtLogin);
    card->addRow(new SettingsRow(QStringLiteral("Start Vok when I log in"), m_launchAtLogin,
                                 QStringLiteral("A timer that is not running tracks nothing, "
                                                "which matters more than it sounds.")));
    // Starts without a text. refresh fills it and shows it only while m_loginError holds a
    // message.
    m_loginErrorNote =
        new NoteLine(QStringLiteral("exclamationmark.triangle"), {}, &Palette::wrong);
    m_loginErrorNote->setObjectName(QStringLiteral("loginError"));
    card->addRow(m_loginErrorNote);
    return card;
}

QWidget* GeneralSettings::buildWhileRunning() {
    auto* card = new SettingsCard(
        QStringLiteral("While a timer is running"),
        QStringLiteral("Both are counted in worked time, so a pause holds the countdown. The flag "
                       "colours the top bar clock rather than interrupting you. It is for the "
                       "timer left running overnight."));
    card->setObjectName(QStringLiteral("whileRunningCard"));
    m_reminders = toggle("remindersEnabled",
                         [](AppModel& m, bool on) { m.settings()->setRemindersEnabled(on); });
    card->addRow(new SettingsRow(QStringLiteral("Remind me while a timer is running"), m_reminders,
                                 QStringLiteral("The notification carries Pause and Stop "
                                                "buttons.")));
    // refresh disables this row and the next one while reminders are off. The flag below the
    // divider does not depend on reminders and stays enabled.
    m_firstReminder =
        picker("firstReminderMinutes", firstReminderChoices(),
               [](AppModel& m, qint64 v) { m.settings()->setFirstReminderMinutes(v); });
    card->addRow(new SettingsRow(QStringLiteral("First reminder after"), m_firstReminder));
    m_repeatReminder =
        picker("repeatReminderMinutes", repeatReminderChoices(),
               [](AppModel& m, qint64 v) { m.settings()->setRepeatReminderMinutes(v); });
    card->addRow(new SettingsRow(QStringLiteral("Then remind every"), m_repeatReminder));
    card->addDivider();
    m_longTimer = picker("longRunningWarningHours", longTimerChoices(), [](AppModel& m, qint64 v) {
        m.settings()->setLongRunningWarningHours(v);
    });
    card->addRow(new SettingsRow(QStringLiteral("Flag a timer running longer than"), m_longTimer));
    return card;
}

QWidget* GeneralSettings::buildLooks() {
    auto* card = new SettingsCard(
        QStringLiteral("How it looks and sounds"),
        QStringLiteral("1,75 rather than 1:45 is what a timesheet and an invoice want, and it "
                       "saves converting by hand. Vok counts your hours and says what they add up "
                       "to; it has no opinion about whether there are enough of them."));
    card->setObjectName(QStringLiteral("looksCard"));
    // The cast undoes the one in menuBarChoices. The picker only offers numbers made from
    // allMenuBarStyles, so what comes back is one of those styles.
    m_menuBarStyle = picker("menuBarStyle", menuBarChoices(), [](AppModel& m, qint64 v) {
        m.settings()->setMenuBarStyle(AppSettings::MenuBarStyle(v));
    });
    card->addRow(new SettingsRow(QStringLiteral("The top bar shows"), m_menuBarStyle));
    m_timeFormat = picker("timeFormat", timeFormatChoices(), [](AppModel& m, qint64 v) {
        m.settings()->setTimeFormat(AppSettings::TimeFormat(v));
    });
    card->addRow(new SettingsRow(QStringLiteral("Time is written as"), m_timeFormat));
    m_sounds =
        toggle("soundsEnabled", [](AppModel& m, bool on) { m.settings()->setSoundsEnabled(on); });
    card->addRow(new SettingsRow(QStringLiteral("A sound when a timer starts and stops"), m_sounds,
                                 QStringLiteral("The computer’s own sounds, at the volume you set "
                                                "for them.")));
    return card;
}

QWidget* GeneralSettings::buildAway() {
    auto* card = new SettingsCard(
        QStringLiteral("When you walk away"),
        QStringLiteral("This is the usual way an afternoon gets over-counted: the meeting you "
                       "walked into, the day you went home. Stopping writes down what was worked "
                       "up to the moment the computer went quiet, never the hours after it. Vok "
                       "reads only how long it has been since the last input, never what was "
                       "typed, and History can put any of it right."));
    card->setObjectName(QStringLiteral("awayCard"));
    m_idle = toggle("idleDetectionEnabled",
                    [](AppModel& m, bool on) { m.settings()->setIdleDetectionEnabled(on); });
    // Kept as a member because this row and the unavailable one below carry the same label and
    // take turns: refresh shows exactly one of them.
    m_idleRow = new SettingsRow(QStringLiteral("Notice when I have been away"), m_idle,
                                QStringLiteral("Vok watches for the keyboard and mouse going "
                                               "untouched while a timer runs."));
    card->addRow(m_idleRow);
    // Where the desktop tells nobody how long it has been idle, a switch would do nothing.
    m_idleUnavailableRow =
        new SettingsRow(QStringLiteral("Notice when I have been away"),
                        new Badge(QStringLiteral("Not on this desktop"), &Palette::waiting),
                        QStringLiteral("This desktop does not tell Vok how long the keyboard and "
                                       "mouse have been untouched, so Vok cannot notice that you "
                                       "are away. Stop the timer yourself when you leave."));
    m_idleUnavailableRow->setObjectName(QStringLiteral("idleUnavailable"));
    card->addRow(m_idleUnavailableRow);
    m_awayAfter = picker("idleMinutes", awayAfterChoices(),
                         [](AppModel& m, qint64 v) { m.settings()->setIdleMinutes(v); });
    card->addRow(new SettingsRow(QStringLiteral("Away after"), m_awayAfter));
    m_idlePauses =
        toggle("idlePauses", [](AppModel& m, bool on) { m.settings()->setIdlePauses(on); });
    // The text given here only fills the place until the constructor's refresh sets the one that
    // matches the stored setting.
    m_pauseRow =
        new SettingsRow(QStringLiteral("Pause the timer then"), m_idlePauses, pauseDetail(true));
    m_pauseRow->setObjectName(QStringLiteral("pauseRow"));
    // The explanation changes with the switch, so its label is looked up inside the row by object
    // name. The result is null if the row has no label of that name, which is why refresh tests it
    // first.
    m_pauseDetail = m_pauseRow->findChild<QLabel*>(QStringLiteral("detail"));
    card->addRow(m_pauseRow);
    m_stopAfter = picker("idleStopMinutes", stopAfterChoices(),
                         [](AppModel& m, qint64 v) { m.settings()->setIdleStopMinutes(v); });
    card->addRow(new SettingsRow(QStringLiteral("Stop the timer after"), m_stopAfter));
    return card;
}

QWidget* GeneralSettings::buildKeyboard() {
    auto* card = new SettingsCard(
        QStringLiteral("Keyboard"),
        QStringLiteral("Space and Ctrl+Return apply while the top bar panel is open. Stopping "
                       "stays a deliberate act everywhere, since it closes the entry."));
    card->setObjectName(QStringLiteral("keyboardCard"));
    // Shared by both hot key rows, so the line reads the same whichever of them is visible.
    const QString label = QStringLiteral("Start and stop with ") + kHotKey;
    m_hotKey =
        toggle("hotKeyEnabled", [](AppModel& m, bool on) { m.settings()->setHotKeyEnabled(on); });
    m_hotKeyRow = new SettingsRow(
        label, m_hotKey, QStringLiteral("Works anywhere, even when Vok is not the active app."));
    card->addRow(m_hotKeyRow);
    m_hotKeyUnavailableRow = new SettingsRow(
        label, new Badge(QStringLiteral("Not on this desktop"), &Palette::waiting),
        QStringLiteral("This desktop lets no app take a key of its own, so ") + kHotKey +
            QStringLiteral(" does nothing here. The panel in the top bar starts and pauses "
                           "just the same."));
    m_hotKeyUnavailableRow->setObjectName(QStringLiteral("hotKeyUnavailable"));
    card->addRow(m_hotKeyUnavailableRow);
    // These three rows are handed nothing but texts and symbol names. Changing a key here changes
    // what the page says, not what the key does.
    card->addRow(new SettingsFact(QStringLiteral("Pause or resume"), QStringLiteral("Space"),
                                  QStringLiteral("pause")));
    card->addRow(new SettingsFact(QStringLiteral("Stop"), QStringLiteral("Ctrl+Return"),
                                  QStringLiteral("stop")));
    card->addRow(new SettingsFact(QStringLiteral("Settings"), QStringLiteral("Ctrl+,"),
                                  QStringLiteral("gearshape")));
    return card;
}

// --- Following the model ---

void GeneralSettings::followSettings() {
    // The follower is a child of the page and goes away with it, so the lambdas that capture
    // `this` are not left behind.
    auto* books = new BooksFollower(m_model, this);
    const auto changed = [this] { refresh(); };
    // A braced list needs one type for all its elements, so these signals must share a signature;
    // one with another signature has to be connected separately. A setting added to the page needs
    // its signal here, or its control keeps the old value until something else causes a refresh.
    for (auto signal :
         {&AppSettings::remindersEnabledChanged, &AppSettings::firstReminderMinutesChanged,
          &AppSettings::repeatReminderMinutesChanged, &AppSettings::longRunningWarningHoursChanged,
          &AppSettings::menuBarStyleChanged, &AppSettings::timeFormatChanged,
          &AppSettings::soundsEnabledChanged, &AppSettings::idleDetectionEnabledChanged,
          &AppSettings::idleMinutesChanged, &AppSettings::idlePausesChanged,
          &AppSettings::idleStopMinutesChanged, &AppSettings::hotKeyEnabledChanged})
        books->onSettings(signal, changed);
    // The start sound, once, as it is turned on; never when the page opens.
    books->onSettings(&AppSettings::soundsEnabledChanged, [this] {
        // The signal also comes when sounds are turned off, hence the first test. The second
        // covers a desktop that has no sound player.
        if (m_model.settings()->soundsEnabled() && m_model.desktop().sounds)
            m_model.desktop().sounds->play(Sound::tink);
    });
    // refresh asks the model for its settings each time, so the same function also serves when the
    // settings object itself is replaced.
    books->afterSettingsSwitch(changed);
}

bool GeneralSettings::hotKeyAvailable() const {
    // m_services is a QPointer and turns null if the services are destroyed before the page. From
    // then on this answers true, as it does for a page made without services.
    return !m_services || m_services->hotKeyAvailable();
}

bool GeneralSettings::idleAvailable() const {
    return !m_services || m_services->idleAvailable();
}

void GeneralSettings::refresh() {
    // Copies the stored state into the controls and never the other way. Filling a picker does not
    // emit picked, so a refresh does not write a setting through one. The settings are fetched
    // again here rather than remembered, as the model may have moved to others since the last
    // call.
    const AppSettings& settings = *m_model.settings();

    // The system's state, read again at every refresh; never stored here.
    m_launchAtLogin->setEnabled(m_services != nullptr);
    m_launchAtLogin->setChecked(m_services && m_services->launchesAtLogin());
    m_loginErrorNote->setText(m_loginError.value_or(QString()));
    m_loginErrorNote->setVisible(m_loginError.has_value());

    m_reminders->setChecked(settings.remindersEnabled());
    m_firstReminder->setValue(settings.firstReminderMinutes());
    m_repeatReminder->setValue(settings.repeatReminderMinutes());
    // Turning reminders off only greys these rows. The pickers still show the stored times, which
    // apply again when reminders come back on.
    rowOf(m_firstReminder)->setEnabled(settings.remindersEnabled());
    rowOf(m_repeatReminder)->setEnabled(settings.remindersEnabled());
    m_longTimer->setValue(settings.longRunningWarningHours());

    m_menuBarStyle->setValue(qint64(settings.menuBarStyle()));
    m_timeFormat->setValue(qint64(settings.timeFormat()));
    m_sounds->setChecked(settings.soundsEnabled());

    // Two conditions are kept apart: canWatch decides which of the two rows is visible, watching
    // whether the rows below can be used. With idle time on offer but the switch off, the switch
    // row is visible and the three rows below are grey. Without idle time they are grey even if
    // the stored setting is on.
    const bool canWatch = idleAvailable();
    m_idleRow->setVisible(canWatch);
    m_idleUnavailableRow->setVisible(!canWatch);
    m_idle->setChecked(settings.idleDetectionEnabled());
    const bool watching = canWatch && settings.idleDetectionEnabled();
    m_awayAfter->setValue(settings.idleMinutes());
    rowOf(m_awayAfter)->setEnabled(watching);
    m_idlePauses->setChecked(settings.idlePauses());
    m_pauseRow->setEnabled(watching);
    if (m_pauseDetail)
        m_pauseDetail->setText(pauseDetail(settings.idlePauses()));
    m_stopAfter->setValue(settings.idleStopMinutes());
    rowOf(m_stopAfter)->setEnabled(watching);

    const bool hasKey = hotKeyAvailable();
    m_hotKeyRow->setVisible(hasKey);
    m_hotKeyUnavailableRow->setVisible(!hasKey);
    // Filled even while its row is hidden. A desktop without hot keys leaves the stored choice
    // alone, and it shows again where the key is available.
    m_hotKey->setChecked(settings.hotKeyEnabled());
}

// Asks the system for the change, then reads the state back. The click has already moved the
// switch, so without the refresh it would show what was asked for rather than what the system
// reports.
void GeneralSettings::setLaunchAtLogin(bool enabled) {
    if (!m_services)
        return;
    // Assigned after success too: an empty result clears the message of an earlier failure.
    m_loginError = m_services->setLaunchesAtLogin(enabled);
    refresh();
}

} // namespace vok

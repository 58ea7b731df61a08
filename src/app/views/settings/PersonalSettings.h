#pragma once

#include "app/model/ModelTypes.h"
#include "app/views/components/Screen.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vok {

class AppModel;
class AppSettings;
class Badge;
class Hint;
class NoteLine;
class SettingsFact;

// The name the hours are recorded and handed in under, where they are filed and kept, what
// was tracked, export and import, and this computer's name and identifier.
//
// A typed name is stored once typing pauses, or when the page goes: the name also names the
// person's folder of timesheets on the studio share, and a name caught halfway through typing
// would move that folder to a name nobody meant.
class PersonalSettings : public Screen {
    Q_OBJECT
public:
    explicit PersonalSettings(AppModel& model, QWidget* parent = nullptr);
    ~PersonalSettings() override;

    // How long typing must pause before the name is stored.
    static constexpr int namePauseMs = 1000;

    // The names offered under "Use"; the system's by default. Tests give their own.
    using SuggestionSource = std::function<QStringList()>;
    void setSuggestionSource(SuggestionSource source);

    // The database file as its folder and name: "Vok/vok.sqlite3".
    static QString databaseLabel(const QString& path);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildName();
    QWidget* buildHandIn();
    QWidget* buildData();
    QWidget* buildComputer();

    void showSettings();
    // Stores the typed name, when one waits, in the books it was typed for.
    void applyName();
    void nameEdited();
    void suggestionChosen(int index);
    void refreshName();
    void refreshFolder();
    void loadSummary();
    void showSummary(const std::optional<PersonalSummary>& summary);

    QPointer<AppModel> m_model;
    SuggestionSource m_suggestions;
    // The books the waiting name was typed for; null while none waits.
    std::shared_ptr<AppSettings> m_pendingFor;
    QTimer m_namePause;
    QString m_summaryKey;
    qint64 m_summaryRun = 0;

    QLineEdit* m_name = nullptr;
    QWidget* m_useRow = nullptr;
    QComboBox* m_use = nullptr;
    NoteLine* m_nameWarning = nullptr;
    SettingsFact* m_folder = nullptr;
    Hint* m_claimNote = nullptr;
    QPushButton* m_revealFolder = nullptr;
    Badge* m_noFolderBadge = nullptr;
    SettingsFact* m_sessions = nullptr;
    SettingsFact* m_total = nullptr;
    SettingsFact* m_since = nullptr;
    SettingsFact* m_identifier = nullptr;
};

} // namespace vok

#pragma once

#include "app/model/ModelTypes.h"
#include "sync/FolderDiagnosis.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace vok {

class AppModel;
class HelpAnswer;
class LinkButton;

// What the connection badge means now: a headline, a few sentences, the buttons that act on
// the problem and a help answer that folds out. Lies on the state's colour; follows the model.
class ConnectionInfo : public QWidget {
    Q_OBJECT
public:
    // Opens a screen of the main window.
    using Open = std::function<void(MainWindowSection)>;

    ConnectionInfo(AppModel& model, Open open, QWidget* parent = nullptr);

    // Whether the studio's remembered network address can mount its drive.
    static bool canConnectDrive(const QString& address);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void connectionChanged();
    void refresh();
    static QCoro::Task<> diagnose(QPointer<ConnectionInfo> self, AppModel* model,
                                  quint64 generation);

    AppModel& m_model;
    Open m_open;
    bool m_showsHelp = false;
    // Why the folder cannot be reached, once looked into; only while it cannot.
    std::optional<FolderDiagnosis> m_diagnosis;
    quint64 m_diagnosisGeneration = 0;
    MainWindowSection m_settingsSection = MainWindowSection::studio;

    QLabel* m_headline;
    QVBoxLayout* m_lines;
    HelpAnswer* m_help = nullptr;
    QVBoxLayout* m_column;
    LinkButton* m_connectButton;
    LinkButton* m_checkButton;
    LinkButton* m_settingsButton;
    LinkButton* m_helpButton;
};

} // namespace vok

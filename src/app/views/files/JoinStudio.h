#pragma once

#include "app/model/Job.h"
#include "model/Administration.h"
#include "model/StudioInvite.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vok {

class AppModel;
class GlassButton;
class SymbolView;

// The answer to a studio invitation: what joining sets up, the person's name, and Join; or,
// when the invited folder is already in use here, the books that use it. Without an
// invitation it says why and offers Close. Looks for the studio folder every 2 seconds.
class JoinStudio : public QWidget {
    Q_OBJECT
public:
    explicit JoinStudio(AppModel& model, QWidget* parent = nullptr);
    ~JoinStudio() override;

    bool isJoining() const { return m_isJoining; }
    // The invited folder as last found here; absent while it is not.
    const std::optional<QString>& folder() const { return m_folder; }

Q_SIGNALS:
    void dismissRequested();

private:
    void rebuild();
    void refreshFolder();
    void refreshActions();
    void restartPoll();
    void join();
    void openExisting();
    void close();

    AppModel& m_model;
    std::optional<StudioInvite> m_invite;
    std::optional<QString> m_folder;
    std::optional<Administration> m_existing;
    bool m_isJoining = false;
    // The invitation changed while a join was under way.
    bool m_rebuildDue = false;
    Job m_poll;
    QString m_name;

    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    SymbolView* m_folderSymbol = nullptr;
    QLabel* m_folderPath = nullptr;
    QLabel* m_found = nullptr;
    QLabel* m_notConnected = nullptr;
    QPushButton* m_connect = nullptr;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_joinActions = nullptr;
    QWidget* m_openActions = nullptr;
    QLabel* m_usedNote = nullptr;
    QPushButton* m_openButton = nullptr;
    GlassButton* m_joinButton = nullptr;
};

} // namespace vok

#pragma once

#include "app/views/components/Screen.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace vok {

class AppModel;
class AppSettings;
struct StudioFacts;

namespace setup {
class Card;
}

// Where the open administration's data lives and, for books that may share, the studio folder,
// the invitation, project-list sharing and automatic hand-in. Binds the open administration's
// settings directly and keeps the model's sync and hand-in loops in step with them.
class StudioSettings : public Screen {
    Q_OBJECT
public:
    explicit StudioSettings(AppModel& model, QWidget* parent = nullptr);
    ~StudioSettings() override;

    // Page state: the alert and the question up, and the invitation's outcome line.
    const std::optional<QString>& clashingAdministration() const { return m_clashing; }
    bool isConfirmingDisconnect() const { return m_isConfirmingDisconnect; }
    const std::optional<QString>& inviteSaved() const { return m_inviteSaved; }

    // Asks for a folder and stores it, unless another administration uses it already.
    void chooseFolder();
    // Shows the hidden data folder inside the studio folder in the file manager.
    void revealContainer();
    // Makes an invitation, asks where to save it, writes it and shows it.
    QCoro::Task<> saveInvite();
    // Asks before the studio folder is let go.
    void confirmDisconnect();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void refresh();
    void answerInvitationRequest();
    void showClash(const QString& name);
    void setInviteSaved(const QString& text);

    QWidget* whereThingsLive();
    QWidget* localOnly();
    QWidget* folderCard();
    QWidget* inviteCard();
    QWidget* projectListCard();
    QWidget* yourHoursCard();
    QWidget* onwardCard();

    AppModel& m_model;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    bool m_shown = false;
    // Each refreshes a part of the cards from the facts; rebuilt with the cards.
    QList<std::function<void(const StudioFacts&)>> m_refreshers;

    std::optional<QString> m_clashing;
    bool m_isConfirmingDisconnect = false;
    std::optional<QString> m_inviteSaved;
    QPointer<QMessageBox> m_clashAlert;
    QPointer<QMessageBox> m_disconnectQuestion;
};

} // namespace vok

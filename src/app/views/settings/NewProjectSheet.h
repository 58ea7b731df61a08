#pragma once

#include "model/Project.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vok {

class AppModel;
class ClientSuggestions;

// The sheet in which a project is entered on the Projects screen: number, client and name,
// all three needed. The number is suggested by the scheme, known clients are offered while
// typing, and a number a project already holds is refused before anything is added. The sheet
// writes nothing: "Add project" hands the three texts over as typed and closes.
class NewProjectSheet : public QDialog {
    Q_OBJECT
public:
    using Add =
        std::function<void(const QString& number, const QString& client, const QString& name)>;

    // Window-modal over `parent`'s window.
    NewProjectSheet(AppModel& model, Add add, QWidget* parent = nullptr);

    bool isValid() const;
    // "Still needed: number, client." or nothing.
    std::optional<QString> missing() const;
    const std::optional<Project>& taken() const { return m_taken; }

    // What the footer says for three field texts and a taken number.
    static std::optional<QString> missingText(const QString& number, const QString& client,
                                              const QString& name, bool isTaken);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<> loadClients();
    QCoro::Task<> prefillNumber();
    QCoro::Task<> check(QString number);
    void refresh();
    void applyColours();

    AppModel& m_model;
    Add m_add;
    QLineEdit* m_number;
    QLineEdit* m_client;
    QLineEdit* m_name;
    ClientSuggestions* m_suggestions;
    QWidget* m_notice;
    QLabel* m_noticeTitle;
    QLabel* m_noticeDetail;
    QLabel* m_missing;
    QPushButton* m_addButton;
    std::optional<Project> m_taken;
    QStringList m_clients;
    QString m_administrationId;
    bool m_opened = false;
};

} // namespace vok

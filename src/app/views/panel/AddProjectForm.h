#pragma once

#include "model/Project.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace vok {

class AppModel;
class ClientSuggestions;
class FieldButton;
class NumberTakenNotice;
class PanelState;

// The picker's inline form for a new project (number, client, name) or internal time. It
// guesses from the search text which field it belongs in, suggests the next free number,
// warns when the number is taken, and says what is still missing until it is complete.
// Made anew each time the picker opens it.
class AddProjectForm : public QWidget {
    Q_OBJECT
public:
    // `searched`: the text to guess from (the search text when nothing matched it).
    AddProjectForm(AppModel& model, PanelState& state, const QString& searched = {},
                   QWidget* parent = nullptr);

    bool isInternal() const;
    bool isValid() const;
    // What the form still needs, or nothing when it is complete.
    std::optional<QString> missing() const;
    const std::optional<Project>& taken() const { return m_taken; }

    // Adds what the form describes, then empties it; nothing while it is incomplete.
    void submit();
    // Empties the three fields and suggests a number again.
    void clear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> loadClientsAndPrefill(qint64 generation);
    QCoro::Task<> prefillNumber();
    QCoro::Task<> lookUp(QString number);
    void kindChanged(bool isInternal);
    void refresh();
    void focusFirstEmpty();

    AppModel& m_model;
    PanelState& m_state;
    QString m_searched;
    QAbstractButton* m_kind;
    QWidget* m_projectFields;
    QLineEdit* m_number;
    QLineEdit* m_client;
    QLineEdit* m_name;
    FieldButton* m_add;
    ClientSuggestions* m_suggestions;
    NumberTakenNotice* m_notice;
    QLabel* m_missing;
    std::optional<Project> m_taken;
    QStringList m_clients;
    QString m_administrationId;
    qint64 m_prefillGeneration = 0;
};

} // namespace vok

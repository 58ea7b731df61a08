#pragma once

#include "app/views/components/Screen.h"
#include "model/Administration.h"
#include "support/Instant.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <optional>

class QMessageBox;
class QVBoxLayout;

namespace vok {

class AppModel;
class AdministrationEditor;
class ClearAdministrationSheet;
class SettingsFact;

// The name a row shows: "Untitled" for an empty one; nothing is trimmed.
QString shownAdministrationName(const Administration& administration);
// A row's second line: "This computer only" for local books, then how numbers are made.
QString administrationSubtitle(const Administration& administration, Instant now);

// One line of the card about the open administration.
struct AdministrationFact {
    QString label;
    QString value;
    QString symbol;
    bool operator==(const AdministrationFact&) const = default;
};
QList<AdministrationFact> administrationFacts(const Administration& administration, Instant now);

// A new administration as the editor starts it: a fresh id, no name, numbers typed by hand.
Administration newAdministration();

// Every administration of this computer with the open one marked: open another, add, edit,
// empty one on this computer or take one off the list. Acts only through the model, whose
// status message reports the outcomes.
class AdministrationSettings : public Screen {
    Q_OBJECT
public:
    explicit AdministrationSettings(AppModel& model, QWidget* parent = nullptr);
    ~AdministrationSettings() override;

    // Which sheet or question is up, and for which administration.
    const std::optional<Administration>& editing() const { return m_editing; }
    bool isAdding() const { return m_isAdding; }
    const std::optional<Administration>& confirmingRemoval() const { return m_confirmingRemoval; }
    const std::optional<Administration>& clearing() const { return m_clearing; }

    // What the rows and the add button do.
    void open(const Administration& administration);
    void edit(const Administration& administration);
    void add();
    void clear(const Administration& administration);
    void remove(const Administration& administration);

private:
    void rebuildRows();
    void refreshFacts();

    AppModel& m_model;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_facts;

    std::optional<Administration> m_editing;
    bool m_isAdding = false;
    std::optional<Administration> m_confirmingRemoval;
    std::optional<Administration> m_clearing;
    QPointer<AdministrationEditor> m_editor;
    QPointer<ClearAdministrationSheet> m_clearSheet;
    QPointer<QMessageBox> m_removalQuestion;
};

} // namespace vok

#pragma once

#include "model/Administration.h"

#include <QDialog>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QScrollArea;

namespace vok {

class SettingsRow;

// The sheet in which an administration is made or edited: its name, whether it stays on this
// computer, and how its project numbers are made, with a preview. Works on copies; only Save
// hands the result to the page, which decides what the model does with it.
class AdministrationEditor : public QDialog {
    Q_OBJECT
public:
    using Save = std::function<void(const Administration&)>;

    // Window-modal over `parent`'s window.
    AdministrationEditor(const Administration& administration, Save save,
                         QWidget* parent = nullptr);

    // "New administration" for one without a name, else "Edit administration".
    static QString title(const Administration& administration);
    // The scheme the controls describe now, its digits held to 1...9.
    Administration::Scheme scheme() const;
    // The administration Save would hand over: the name trimmed, the numbering as chosen, and
    // the built-in one always kept on this computer.
    Administration edited() const;
    const Administration& administration() const { return m_administration; }

    // The digit counts the picker offers.
    static constexpr int kDigitChoices[] = {3, 4, 5, 6, 7};

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // The scrolling middle as tall as its content, where the screen has the room.
    void fitHeight();

    Administration m_administration;
    Save m_save;
    int m_digits;
    QLineEdit* m_name;
    QCheckBox* m_keepsLocal;
    QCheckBox* m_automatic;
    SettingsRow* m_automaticRow;
    QWidget* m_numbering;
    QLineEdit* m_prefix;
    QCheckBox* m_includesYear;
    QButtonGroup* m_digitButtons;
    QLabel* m_preview;
    QPushButton* m_saveButton;
    QScrollArea* m_scroll = nullptr;
};

} // namespace vok

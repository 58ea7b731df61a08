#pragma once

#include "model/Administration.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

namespace vok {

// The text that confirms emptying an administration: its name as rows show it, so books
// without a name ask for "Untitled" and an empty field never confirms.
QString emptyingConfirmation(const Administration& administration);
// `typed`, cut of spaces and tabs at both ends, is the confirmation exactly: case and inner
// white space count, canonically equivalent texts are equal.
bool confirmsEmptying(const Administration& administration, const QString& typed);

// The sheet that asks for the administration's name before its books are emptied on this
// computer. "Empty it" hands over to `confirm` and closes; the emptying is the page's job.
class ClearAdministrationSheet : public QDialog {
    Q_OBJECT
public:
    ClearAdministrationSheet(const Administration& administration, std::function<void()> confirm,
                             QWidget* parent = nullptr);
    static constexpr int sheetWidth = 460;

    const Administration& administration() const { return m_administration; }
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyDestructiveInk();

    Administration m_administration;
    std::function<void()> m_confirm;
    QLineEdit* m_typed;
    QPushButton* m_emptyButton;
};

} // namespace vok

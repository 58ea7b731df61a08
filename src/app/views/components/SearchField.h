#pragma once

#include "app/views/components/Palette.h"
#include "app/views/components/Styles.h"

#include <QFont>
#include <QString>

class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace vok {

// The house search box: a magnifying glass, a frameless line edit and a clear button, in a
// rounded box. The owner decides when the clear button shows and what clearing does.
class SearchField : public RoundedField {
    Q_OBJECT
public:
    struct Options {
        QString placeholder;
        // The line edit's accessible name; the placeholder when empty.
        QString accessibleName;
        int height = 36;
        int spacing = 7;
        int glassPixels = 15;
        int clearPixels = 16;
        QFont font = uiFont(14);
        QString fieldName = QStringLiteral("searchField");
        QString clearName = QStringLiteral("clearSearchButton");
        // The clear button's accessible name and tooltip.
        QString clearText = QStringLiteral("Clear the search");
    };

    explicit SearchField(const Options& options, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }
    // The box's width that shows the whole prompt.
    int wholePromptWidth() const;
    // Puts `widget` after the clear button, inside the box.
    void addTrailing(QWidget* widget);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QHBoxLayout* m_row;
    QLineEdit* m_field;
    QToolButton* m_clear;
};

} // namespace vok

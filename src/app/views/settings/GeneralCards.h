#pragma once

#include "app/views/components/Surfaces.h"
#include "app/views/components/SwitchBox.h"
#include "app/views/components/TextLines.h"

#include <QComboBox>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace vok {

class Hint;
class Screen;

// The pieces the General and Personal pages are laid out with: a scrolling column of cards
// and pop-up pickers of stored values.

// Puts `page` in a frameless scroll area named `name` that fills `owner`; the window's
// material shows through both.
void fillWithScrollingPage(QWidget* owner, QWidget* page, const QString& name);

// Lays `page` out as the settings pages' column: as wide as reads well, centred, with the
// pages' margins. Returns the column.
QVBoxLayout* readingColumn(QWidget* page);

// Makes `screen` a settings page: a scrolling column, as wide as reads well, centred in the
// pane. Returns the column the cards go in.
QVBoxLayout* settingsPageColumn(Screen* screen);

// A card: its title, its rows, and a footnote under them when given.
class SettingsCard : public GlassCard {
    Q_OBJECT
public:
    explicit SettingsCard(const QString& title, const QString& footer = {},
                          QWidget* parent = nullptr);
    // Rows go above the footnote.
    void addRow(QWidget* row);
    void addDivider();
    Hint* footer() const { return m_footer; }

private:
    QVBoxLayout* m_rows;
    Hint* m_footer = nullptr;
};

// A pop-up of texts, each standing for a stored number. A number that is none of the choices
// selects nothing and is left as it is.
class ValuePicker : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        qint64 value = 0;
        QString label;
        bool operator==(const Choice&) const = default;
    };

    explicit ValuePicker(const QList<Choice>& choices, QWidget* parent = nullptr);
    void setValue(qint64 value);
    // The selected choice's number; none while nothing is selected.
    std::optional<qint64> value() const;

Q_SIGNALS:
    // The person chose a value (never sent for setValue).
    void picked(qint64 value);
};

} // namespace vok

#pragma once

#include "app/views/components/Ink.h"
#include "app/views/components/Surfaces.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVBoxLayout;

namespace vok {

class Hint;
class Screen;

// The pieces the General and Personal pages are laid out with: a scrolling column of cards,
// switches, pop-up pickers of stored values and tinted notes.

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

// An on/off switch; the row beside it names it.
class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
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

// A symbol and a sentence in one tint: a warning or an error under a control.
class NoteLine : public QWidget {
    Q_OBJECT
public:
    NoteLine(const QString& symbol, const QString& text, Tint tint, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

private:
    QLabel* m_text;
};

} // namespace vok

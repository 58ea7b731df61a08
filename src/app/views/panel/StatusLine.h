#pragma once

#include <QWidget>

namespace vok {

class AppModel;
class PanelText;
class PlainButton;
class SymbolView;

// The start-up error, or else the model's current status message with a symbol by kind and
// "Undo" when the message announces deleted sessions, or else the store's last refusal of a
// write. Takes no room when there is none of them.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(AppModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    AppModel& m_model;
    SymbolView* m_symbol;
    PanelText* m_text;
    PlainButton* m_undo;
};

} // namespace vok

#pragma once

#include <QPointer>
#include <QWidget>

namespace vok {

class AppModel;
class PanelText;
class PlainButton;
class ReaderNote;
class SymbolView;

// The start-up error, or else the model's current status message with a symbol by kind and
// "Undo" when the message announces deleted sessions, or else the store's last refusal of a
// write. Takes no room when there is none of them.
class StatusLine : public QWidget {
    Q_OBJECT
public:
    explicit StatusLine(AppModel& model, QWidget* parent = nullptr);

    ~StatusLine() override;

    // How wide a message asks to be before it wraps: the panel's width unless set.
    void setWrapWidth(int width);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Has screen readers speak `sentence` as a message of its own.
    void say(const QString& sentence);
    // Tells the model whether the window holding this line is in sight.
    void followWindow();
    void setWindowShown(bool shown);

    AppModel& m_model;
    SymbolView* m_symbol;
    PanelText* m_text;
    PlainButton* m_undo;
    QPointer<QWidget> m_window;
    bool m_windowShown = false;
    // The last messages said, newest last. A reader reads a message's words when it comes to
    // it, after the next one may have replaced the line's text: each keeps its own.
    QList<ReaderNote*> m_said;
};

} // namespace vok

#pragma once

#include <QWidget>

#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace vok {

class AppModel;
class GlassButton;

// The first-run welcome in four steps: hello, your name, where the hours live, how to start.
// Skip, Start tracking and Set up a studio… complete setup and close it; closing it any other
// way completes nothing, so it comes again at the next start.
class Welcome : public QWidget {
    Q_OBJECT
public:
    explicit Welcome(AppModel& model, QWidget* parent = nullptr);

    int step() const { return m_step; }
    // Where the desktop shows no tray, the first lines say how to reach Vok instead.
    void setTrayShown(bool shown);
    // The texts that say how to reach Vok: with a tray, or from the applications menu.
    struct ReachTexts {
        QString lede;     // the hello step's lede
        QString first;    // its first bullet
        QString wayTitle; // the last step's first way to start a timer
        QString wayDetail;
    };
    static ReachTexts reachText(bool trayShown);
    void setStep(int step);

Q_SIGNALS:
    // The window should close.
    void dismissRequested();
    // The main window should open and come to the front (on the section the model holds).
    void mainWindowRequested();

private:
    QWidget* makeStep(int step);
    QWidget* nameStep();
    void refreshName();
    void finish();
    void setUpStudio();

    AppModel& m_model;
    int m_step = 0;
    QLabel* m_picture;
    QStackedLayout* m_steps;
    QPushButton* m_back;
    QPushButton* m_skip;
    GlassButton* m_continue;
    QWidget* m_dots;
    QLineEdit* m_nameField = nullptr;
    QWidget* m_suggestions = nullptr;
    QWidget* m_nameWarning = nullptr;
    QLabel* m_nameNote = nullptr;
};

} // namespace vok

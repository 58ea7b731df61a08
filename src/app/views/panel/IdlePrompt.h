#pragma once

#include <QWidget>

namespace vok {

class AppModel;
class PanelText;

// Asks what to do with an away period the timer kept counting: keep it, or take it off the
// session. Shown only while the model holds an idle report.
class IdlePrompt : public QWidget {
    Q_OBJECT
public:
    explicit IdlePrompt(AppModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    AppModel& m_model;
    PanelText* m_title;
    PanelText* m_detail;
};

} // namespace vok

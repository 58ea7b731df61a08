#pragma once

#include <QAbstractButton>

class QMenu;

namespace vok {

class AppModel;

// The task of the next session: a capsule showing the choice, opening a menu of the task
// list's choices. Picking one sets the model's pending task.
class TaskPicker : public QAbstractButton {
    Q_OBJECT
public:
    explicit TaskPicker(AppModel& model, QWidget* parent = nullptr);

    QString selection() const { return text(); }
    // The menu of choices, checked at the current one.
    QMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();
    void fillMenu();

    AppModel& m_model;
    QMenu* m_menu;
    bool m_hovering = false;
};

} // namespace vok

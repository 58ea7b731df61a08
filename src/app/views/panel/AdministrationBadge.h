#pragma once

#include <QAbstractButton>

class QMenu;

namespace vok {

class AppModel;
class PanelState;

// The footer's administration switcher: the open administration's name in a small capsule
// with a menu of the others. Hidden while there is only one administration.
class AdministrationBadge : public QAbstractButton {
    Q_OBJECT
public:
    AdministrationBadge(AppModel& model, PanelState& state, QWidget* parent = nullptr);
    QMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    QString label() const;

    AppModel& m_model;
    PanelState& m_state;
    QMenu* m_menu;
};

} // namespace vok

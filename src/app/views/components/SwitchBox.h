#pragma once

#include <QCheckBox>

namespace vok {

// A check box drawn as an on/off switch; the row beside it names it. Keeps QCheckBox's
// behaviour (Space, clicks, the toggled signal) so rows and tests treat it as one.
class SwitchBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SwitchBox(QWidget* parent = nullptr);
    // The 36 by 20 track with room around it for the focus ring.
    QSize sizeHint() const override { return {42, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace vok

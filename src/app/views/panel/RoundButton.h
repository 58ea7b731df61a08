#pragma once

#include "app/views/panel/PanelParts.h"

#include <QAbstractButton>

namespace vok {

// The large round button of the session controls: a 62-pixel circle, filled with its tint or
// drawn as a glass ring with the symbol in the tint. Its title is its tooltip and its
// accessible name; a shortcut, when set, presses it from the keyboard.
class RoundButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Weight { filled, outlined };

    static constexpr int side = 62;

    RoundButton(const QString& title, const QString& systemImage, Ink tint, Weight weight,
                const QKeySequence& shortcut = {}, QWidget* parent = nullptr);

    QString systemImage() const { return m_systemImage; }
    Weight weight() const { return m_weight; }
    void setWeight(Weight weight);

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemImage;
    Ink m_tint;
    Weight m_weight;
    bool m_hovering = false;
};

} // namespace vok

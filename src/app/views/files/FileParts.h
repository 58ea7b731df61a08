#pragma once

#include "app/views/components/Ink.h"

#include <QFrame>

namespace vok {

// Pieces the opened-file window and the welcome share.

// Gives `part` the focus as `screen` shows, or now when it shows already: a focus given to a
// screen before it is in its window is lost on the way there. The window opens on it.
void focusWhenShown(QWidget* screen, QWidget* part);

// A rounded card filled with a colour at a low opacity, read at paint time.
class TintedCard : public QFrame {
    Q_OBJECT
public:
    TintedCard(Tint fill, double opacity, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint m_fill;
    double m_opacity;
};

} // namespace vok

#pragma once

#include "app/views/components/Ink.h"

#include <QFrame>

namespace vok {

// Pieces the opened-file window and the welcome share.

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

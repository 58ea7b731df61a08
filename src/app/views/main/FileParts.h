#pragma once

#include "app/views/components/Ink.h"

#include <QFrame>
#include <QLabel>

class QHBoxLayout;

namespace vok {

// Small pieces the opened-file window and the welcome share.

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

// A label that wraps, in a font and an ink.
QLabel* wrappingLabel(const QString& text, const QFont& font, Tint ink = {});
// A symbol beside a wrapping sentence, both in one ink: warnings and error lines.
QWidget* symbolLine(const QString& symbol, const QString& text, const QFont& font, Tint ink,
                    const QString& objectName = {});

} // namespace vok

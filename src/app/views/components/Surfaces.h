#pragma once

#include "app/views/components/Ink.h"

#include <QFrame>
#include <QPushButton>

class QPainter;

namespace vok {

// A card's background: the translucent material in a rounded rectangle with a hairline edge.
// `interactive` cards look the same: the desktop has no glass that reacts to the pointer.
void paintGlassSurface(QPainter& painter, const QRectF& rect, double cornerRadius,
                       bool interactive = false);

// The keyboard focus drawn around a control: a 2-pixel ring in the accent colour along the
// inside of `rect`, which stands out 3:1 from light and dark surfaces. On a fill of the accent
// colour the ring is white, so it still shows: inset it into the fill.
void paintFocusMark(QPainter& painter, const QRectF& rect, double cornerRadius,
                    bool onAccent = false);

// A frame drawn as a card; lay its content out in it as in any QFrame.
class GlassCard : public QFrame {
    Q_OBJECT
public:
    explicit GlassCard(double cornerRadius = 16, QWidget* parent = nullptr);
    double cornerRadius() const { return m_cornerRadius; }
    void setInteractive(bool interactive);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_cornerRadius;
    bool m_interactive = false;
};

// The app's own buttons: prominent ones filled with the accent colour and white text, the
// others a light fill with the text colour. A negative corner radius draws a capsule.
class GlassButton : public QPushButton {
    Q_OBJECT
public:
    explicit GlassButton(const QString& text = {}, bool prominent = false,
                         QWidget* parent = nullptr);
    bool isProminent() const { return m_prominent; }
    void setCornerRadius(double radius);
    // Text and symbol colour, read at every paint so that a palette's colour follows light
    // and dark; none means the style's own.
    void setForeground(Tint ink);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool m_prominent;
    double m_cornerRadius = 8;
    Tint m_foreground;
    bool m_hovering = false;
};

// Gives a settings page its font, its large controls and the material behind it.
void settingsScreen(QWidget* page);

// Scrolls the nearest scroll area around the widget so that the rectangle, in the widget's
// own coordinates, is in view: keyboard moves through a painted list follow its current row.
void scrollIntoView(QWidget* widget, const QRect& rect);

} // namespace vok

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace vok {

// A colour given to a view: none (the view's own default), a fixed colour, or one of the
// Palette's functions, read again at every use so that light and dark are both followed.
class Tint {
public:
    Tint() = default;
    Tint(QColor colour)
        : m_colour(colour) {}
    Tint(QColor (*colour)())
        : m_read(colour) {}

    bool isSet() const { return m_read || m_colour; }
    // The colour now, or `fallback` when none was given.
    QColor resolve(const QColor& fallback) const {
        if (m_read)
            return m_read();
        return m_colour.value_or(fallback);
    }

private:
    std::optional<QColor> m_colour;
    QColor (*m_read)() = nullptr;
};

// Gives `widget` and the children that draw with the palette's text colours the colour of
// `ink`, again after every palette change (a switch between light and dark).
void setInk(QWidget* widget, Tint ink);

// A symbol drawn at paint time in its tint, centred in a frame of its own width.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& name, int pixels, Tint tint, int frameWidth = 0,
               QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_name;
    int m_pixels;
    Tint m_tint;
    int m_frameWidth;
};

} // namespace vok

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <concepts>
#include <functional>
#include <optional>

namespace vok {

// A colour given to a view: none (the view's own default), a fixed colour, or a function
// such as one of the Palette's, read again at every use so that light and dark are both
// followed.
class Tint {
public:
    Tint() = default;
    Tint(QColor colour)
        : m_colour(colour) {}
    Tint(Qt::GlobalColor colour)
        : m_colour(QColor(colour)) {}
    template <typename Read>
    requires std::is_invocable_r_v<QColor, Read> Tint(Read read)
        : m_read(std::move(read)) {}

    bool isSet() const { return m_read || m_colour; }
    explicit operator bool() const { return isSet(); }
    // The colour now, or `fallback` when none was given.
    QColor resolve(const QColor& fallback) const {
        if (m_read)
            return m_read();
        return m_colour.value_or(fallback);
    }
    // The colour now; the primary text colour when none was given.
    QColor operator()() const;

private:
    std::optional<QColor> m_colour;
    std::function<QColor()> m_read;
};

// Gives `widget` and the children that draw with the palette's text colours the colour of
// `ink`, again after every palette change (a switch between light and dark).
void setInk(QWidget* widget, Tint ink);

// A symbol drawn at paint time in its tint (the secondary colour when none is given), centred
// in a frame of its own width; its name is readable by tests.
class SymbolView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString symbol READ name)
public:
    SymbolView(const QString& name, int pixels, Tint tint, int frameWidth = 0,
               QWidget* parent = nullptr);
    QString name() const { return m_name; }
    QString symbol() const { return m_name; }
    void setSymbol(const QString& name);
    void setInk(Tint tint);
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

/*
 * Works out colours and fonts from the application's palette and font at the moment of the call,
 * and stores nothing. Fixed colours come as a light and dark pair, chosen by how dark the Window
 * colour is; the greys are the text colour with its alpha scaled down. The digit font starts from
 * the UI font and gives it up when its digits differ in width.
 */
#include "app/views/components/Palette.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>

namespace vok {

namespace {

QColor dynamic(QColor light, QColor dark) {
    return Palette::isDark() ? dark : light;
}

} // namespace

bool Palette::isDark(const QPalette& palette) {
    // Lightness runs from 0 to 255, so this splits at the middle: the window of darkPalette() has
    // (42 + 40) / 2 = 41 and counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

QPalette Palette::darkPalette() {
    // In the spirit of the desktops' dark themes.
    QPalette p;
    const QColor window(40, 40, 42), base(30, 30, 32), text(235, 235, 235);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // lighter(110) multiplies the brightness by 1.1, here from 42 to 46, so alternate rows stand
    // out from the darker base.
    p.setColor(QPalette::AlternateBase, window.lighter(110));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window.lighter(120));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(10, 132, 255));
    p.setColor(QPalette::BrightText, Qt::white);
    // Setting a role without a group sets it for all groups, so the disabled colours must come
    // after the general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    return p;
}

bool Palette::isDark() {
    return isDark(QApplication::palette());
}

QColor Palette::action() {
    return QApplication::palette().color(QPalette::Highlight);
}

QColor Palette::waiting() {
    return dynamic(QColor::fromRgbF(0.76f, 0.40f, 0.03f), QColor::fromRgbF(1.0f, 0.68f, 0.26f));
}

QColor Palette::wrong() {
    return dynamic(QColor(255, 59, 48), QColor(255, 69, 58));
}

QColor Palette::done() {
    return dynamic(QColor::fromRgbF(0.06f, 0.47f, 0.27f), QColor::fromRgbF(0.35f, 0.85f, 0.52f));
}

QColor Palette::internalWork() {
    return dynamic(QColor(175, 82, 222), QColor(191, 90, 242));
}

QColor Palette::primary() {
    return QApplication::palette().color(QPalette::WindowText);
}

QColor Palette::secondary() {
    return faded(primary(), isDark() ? 0.55 : 0.5);
}

QColor Palette::tertiary() {
    return faded(primary(), isDark() ? 0.3 : 0.26);
}

QColor Palette::quaternary() {
    return faded(primary(), isDark() ? 0.18 : 0.1);
}

QColor Palette::separator() {
    return faded(primary(), isDark() ? 0.16 : 0.12);
}

QColor Palette::material() {
    const QColor base = QApplication::palette().color(QPalette::Base);
    // On darkPalette() this lifts the base from a brightness of 32 to 43, which sets a card off
    // from it.
    return isDark() ? base.lighter(135) : base;
}

QColor Palette::faded(QColor color, double opacity) {
    // Scales the alpha rather than replacing it: a colour at 0.5 faded by 0.5 ends at 0.25.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QFont uiFont(double pixels, QFont::Weight weight, bool italic) {
    QFont font = QApplication::font();
    // Pixel sizes are whole numbers, so 12.4 becomes 12; the size must round to at least 1.
    font.setPixelSize(qRound(pixels));
    font.setWeight(weight);
    font.setItalic(italic);
    return font;
}

QFont digitsFont(double pixels, QFont::Weight weight) {
    QFont font = uiFont(pixels, weight);
    const QFontMetricsF metrics(font);
    const double one = metrics.horizontalAdvance(QLatin1Char('1'));
    for (char digit = '0'; digit <= '9'; ++digit) {
        // Measured at the size and weight asked for, as widths can change with both. One digit
        // that differs from "1" is enough to take the fixed font, at the same size and weight.
        if (!qFuzzyCompare(metrics.horizontalAdvance(QLatin1Char(digit)), one)) {
            QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            fixed.setPixelSize(qRound(pixels));
            fixed.setWeight(weight);
            return fixed;
        }
    }
    return font;
}

} // namespace vok

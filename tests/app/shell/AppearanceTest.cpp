/*
 * Checks how the application picks its palette from the desktop's colour wish and the palette the
 * toolkit started with, and that the application icon can be drawn. The palette tests hand a
 * preference and a starting palette to one function and look at what comes back, first only for
 * dark or light, then for the exact palette.
 */
#include "app/Appearance.h"

#include "app/views/components/Palette.h"

#include <QApplication>
#include <QStyle>
#include <gmock/gmock.h>

namespace vok {
namespace {

using Preference = PortalColourScheme::Preference;

// Whatever palette the start gave, the desktop's later wish decides: none keeps the start's.
TEST(AppearanceTest, TheDesktopsWishWinsOverThePaletteTheStartGave) {
    // The style's own palette serves as the light start, so the rows named light hold only where
    // that palette is itself light.
    const QPalette light = QApplication::style()->standardPalette();
    const QPalette dark = Palette::darkPalette();
    const struct {
        const char* start;
        QPalette own;
        Preference preference;
        bool darkAfter;
    } cases[] = {
        {"light", light, Preference::none, false},  {"light", light, Preference::dark, true},
        {"light", light, Preference::light, false}, {"dark", dark, Preference::none, true},
        {"dark", dark, Preference::dark, true},     {"dark", dark, Preference::light, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Palette::isDark(Appearance::paletteFor(c.preference, c.own)), c.darkAfter)
            << "started " << c.start << ", preference " << int(c.preference);
}

// Compares whole palettes, since a dark result alone would not show whether the toolkit's own dark
// colours were kept or replaced.
TEST(AppearanceTest, DarkWhereTheDesktopPrefersItUnlessTheToolkitIsDarkAlready) {
    const QPalette light = QApplication::style()->standardPalette();
    QPalette kdeDark = light;
    // Only the window colour is darkened, so this one role must be enough for the palette to count
    // as dark already.
    kdeDark.setColor(QPalette::Window, QColor(35, 38, 41));
    const struct {
        const char* what;
        Preference preference;
        QPalette own;
        QPalette expected;
    } cases[] = {
        {"GNOME or Xfce preferring dark", Preference::dark, light, Palette::darkPalette()},
        {"KDE's dark colours stay", Preference::dark, kdeDark, kdeDark},
        {"light", Preference::light, light, light},
        {"no preference", Preference::none, light, light},
        {"no preference with dark colours", Preference::none, kdeDark, kdeDark},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Appearance::paletteFor(c.preference, c.own), c.expected) << c.what;
}

TEST(AppearanceTest, TheApplicationIconIsDrawnAtTraySizesAndUp) {
    const QIcon icon = Appearance::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    // An icon may hand out a smaller pixmap than asked for, so the size is checked before the
    // pixels.
    for (const int side : {16, 32, 256}) {
        const QImage image = icon.pixmap(side, side).toImage();
        EXPECT_EQ(image.size(), QSize(side, side));
        // Something is drawn: not every pixel transparent.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(drawn) << side;
    }
}

} // namespace
} // namespace vok

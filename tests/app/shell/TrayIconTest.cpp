/*
 * Measures the drawn tray icons pixel by pixel instead of comparing them with stored pictures.
 * Helpers lay a picture on a light or dark bar and return the share of pixels that stand out from
 * the bar or differ from a second picture. The tests use these shares at four tray sizes to check
 * that states can be seen and told apart, with and without a time. Others check the tiles' shapes,
 * the room for the digits and the text of the time.
 */
#include "app/TrayIcon.h"

#include <QPainter>
#include <gmock/gmock.h>

#include <cmath>

namespace vok {
namespace {

using State = TrayIcon::State;

// One nearly white and one nearly black bar, so an icon cannot pass by suiting only one of them.
const QColor lightBar(242, 242, 242);
const QColor darkBar(34, 34, 36);
const int traySizes[] = {16, 22, 24, 32};

// The picture as a host shows it on a bar of that colour.
QImage onBar(const QImage& picture, const QColor& bar) {
    // This format has no alpha: half-transparent edge pixels are mixed with the bar's colour, and
    // the measurements see what a user would see.
    QImage shown(picture.size(), QImage::Format_RGB32);
    shown.fill(bar);
    QPainter painter(&shown);
    painter.drawImage(0, 0, picture);
    return shown;
}

// The relative luminance of WCAG, from 0 for black to 1 for white. Each channel is made linear
// before weighting, as sRGB values do not grow evenly with light.
double luminance(QColor c) {
    const auto channel = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The WCAG contrast ratio, the same whichever colour comes first. It runs from 1 for equal colours
// to 1.05 / 0.05 = 21 for black on white.
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of pixels that stand out from the bar (contrast 2:1 or more).
double standingOut(const QImage& picture, const QColor& bar) {
    // A fully transparent pixel takes the bar's colour, has a contrast of 1 and never counts. On
    // the light bar (luminance about 0.89) a pixel counts from about 0.42 downwards, on the dark
    // bar (about 0.016) from about 0.08 upwards.
    const QImage shown = onBar(picture, bar);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += contrast(shown.pixelColor(x, y), bar) >= 2.0;
    return double(count) / (shown.width() * shown.height());
}

// The share of pixels whose colour differs clearly between the two pictures on a bar.
double differing(const QImage& a, const QImage& b, const QColor& bar) {
    // Both pictures must have the same size, since the loops follow the first one.
    const QImage sa = onBar(a, bar), sb = onBar(b, bar);
    int count = 0;
    for (int y = 0; y < sa.height(); ++y)
        for (int x = 0; x < sa.width(); ++x) {
            const QColor ca = sa.pixelColor(x, y), cb = sb.pixelColor(x, y);
            const int distance = std::abs(ca.red() - cb.red()) + std::abs(ca.green() - cb.green()) +
                                 std::abs(ca.blue() - cb.blue());
            // The three channel differences are added up: 41 in each makes 123 and counts, 40 in
            // each makes 120 and does not. Slight differences in edge smoothing thus stay out.
            count += distance > 120;
        }
    return double(count) / (sa.width() * sa.height());
}

struct Named {
    const char* name;
    TrayIcon::Look look;
};

// Running too long is no state of its own but running with a flag, so it has to be told apart from
// plain running like any other pair.
const Named states[] = {
    {"idle", {.state = State::idle}},
    {"running", {.state = State::running}},
    {"paused", {.state = State::paused}},
    {"away", {.state = State::away}},
    {"running too long", {.state = State::running, .longRunning = true}},
};

TEST(TrayIconTest, EveryStateStandsOutOnLightAndDarkBarsAtTraySizes) {
    for (const int side : traySizes)
        for (const auto& [name, look] : states)
            for (const QColor& bar : {lightBar, darkBar}) {
                // Each look is drawn as it stands and again with a time, because the digits take
                // up part of the picture.
                TrayIcon::Look timed = look;
                timed.time = QStringLiteral("1:23");
                for (const TrayIcon::Look& drawn : {look, timed}) {
                    const QImage picture = TrayIcon::image(drawn, side);
                    ASSERT_EQ(picture.size(), QSize(side, side));
                    // A fifth of all pixels, the empty ones included: at 16 pixels that is at
                    // least 52 of 256.
                    EXPECT_GE(standingOut(picture, bar), 0.2)
                        << name << " at " << side << " px on " << bar.name().toStdString()
                        << (drawn.time.isEmpty() ? "" : " with the time");
                }
            }
}

TEST(TrayIconTest, StatesAreToldApartByShapeAndColourAtEverySize) {
    for (const int side : traySizes)
        for (const QColor& bar : {lightBar, darkBar})
            for (size_t i = 0; i < std::size(states); ++i)
                for (size_t j = i + 1; j < std::size(states); ++j) {
                    // The inner loop starts at i + 1, so each pair is compared once. Both looks
                    // get the same time, which means the digits' value cannot make the difference.
                    for (const QString& time : {QString(), QStringLiteral("0:42")}) {
                        TrayIcon::Look a = states[i].look, b = states[j].look;
                        a.time = b.time = time;
                        // Idle never shows a time.
                        if (!time.isEmpty() && (a.state == State::idle || b.state == State::idle))
                            continue;
                        // At 16 pixels 0.12 asks for 31 of the 256 pixels to differ clearly.
                        EXPECT_GE(
                            differing(TrayIcon::image(a, side), TrayIcon::image(b, side), bar),
                            0.12)
                            << states[i].name << " against " << states[j].name << " at " << side
                            << " px on " << bar.name().toStdString() << " " << time.toStdString();
                    }
                }
}

// Where the pixels are drawn at all: what is left of a picture without its colours.
int maskDifference(const QImage& a, const QImage& b) {
    // Counts the pixels that are at least half opaque in one picture but not in the other. Both
    // must have the same size.
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += (qAlpha(a.pixel(x, y)) >= 128) != (qAlpha(b.pixel(x, y)) >= 128);
    return count;
}

// Through a colour filter or in grey the time tiles still differ by shape.
TEST(TrayIconTest, EveryTimeTileHasAShapeOfItsOwn) {
    const Named tiles[] = {
        {"running", {.state = State::running, .time = QStringLiteral("1:23")}},
        {"paused", {.state = State::paused, .time = QStringLiteral("1:23")}},
        {"away", {.state = State::away, .time = QStringLiteral("1:23")}},
        {"running too long",
         {.state = State::running, .longRunning = true, .time = QStringLiteral("1:23")}},
    };
    // All tiles carry the same time, so different digits cannot account for the result. The
    // whole-number limit side * side / 40 asks for 6 pixels at 16, 12 at 22, 14 at 24 and 25 at
    // 32.
    for (const int side : traySizes)
        for (size_t i = 0; i < std::size(tiles); ++i)
            for (size_t j = i + 1; j < std::size(tiles); ++j)
                EXPECT_GE(maskDifference(TrayIcon::image(tiles[i].look, side),
                                         TrayIcon::image(tiles[j].look, side)),
                          side * side / 40)
                    << tiles[i].name << " against " << tiles[j].name << " at " << side << " px";
}

// The digits are whole: they keep inside the paused outline and below the corner mark of away
// and too long, whatever the time and the size.
TEST(TrayIconTest, TheDigitsKeepClearOfTheOutlineAndTheCornerMark) {
    const Named tiles[] = {
        {"running", {.state = State::running}},
        {"paused", {.state = State::paused}},
        {"away", {.state = State::away}},
        {"running too long", {.state = State::running, .longRunning = true}},
    };
    for (const int side : traySizes)
        for (const Named& tile : tiles)
            for (const char* time : {"0:42", "2:05", "11:48"}) {
                // A copy, because the table's looks are used again for the next time and size.
                TrayIcon::Look look = tile.look;
                look.time = QLatin1String(time);
                const QRectF room = TrayIcon::digitsRoom(look, side);
                const QRectF digits = TrayIcon::digitsBounds(look, side);
                // The room is widened by a hundredth of a pixel so that floating-point rounding at
                // its edge does not fail the test.
                EXPECT_TRUE(room.adjusted(-0.01, -0.01, 0.01, 0.01).contains(digits))
                    << tile.name << " " << time << " at " << side << " px";
                // Where the picture is clear of the tile's own colour, across its middle:
                // the outline's inner edge, or the tile's edge.
                const QImage picture = TrayIcon::image({.state = look.state,
                                                        .longRunning = look.longRunning,
                                                        .time = QStringLiteral(" ")},
                                                       side);
                // Stays 0 for every state but paused, where the checks then only ask that the room
                // lies within the picture.
                int inner = 0;
                const int middle = side / 2;
                // Walks from the left edge along the middle row to the first fully transparent
                // pixel, at most to the centre. An outline 2 pixels wide at size 16 gives 2, and
                // the room must then lie between 2 and 14.
                if (look.state == State::paused)
                    while (inner < side / 2 && qAlpha(picture.pixel(inner, middle)) > 0)
                        ++inner;
                EXPECT_GE(room.left(), inner) << tile.name << " at " << side << " px";
                EXPECT_LE(room.right(), side - inner) << tile.name << " at " << side << " px";
                // The digits are as tall in every state without a mark.
                if (look.state == State::paused) {
                    EXPECT_NEAR(
                        digits.height(),
                        TrayIcon::digitsBounds({.state = State::running, .time = look.time}, side)
                            .height(),
                        0.01)
                        << time << " at " << side << " px";
                }
            }
}

// The two times differ in their last digit only, the smallest change a passing minute can make, so
// the limit is low: more than 1% of the pixels, or at least 3 of 256 at size 16. Against the tile
// without a time it is 10%.
TEST(TrayIconTest, TheTimeIsDrawnAndEachMinuteChangesThePicture) {
    for (const int side : traySizes) {
        const TrayIcon::Look plain{.state = State::running};
        TrayIcon::Look one = plain, two = plain;
        one.time = QStringLiteral("1:23");
        two.time = QStringLiteral("1:28");
        const QImage a = TrayIcon::image(one, side), b = TrayIcon::image(two, side);
        EXPECT_GT(differing(a, b, lightBar), 0.01) << side;
        EXPECT_GT(differing(a, TrayIcon::image(plain, side), lightBar), 0.1) << side;
    }
    // The update dot, where there is room for it.
    const TrayIcon::Look idle{.state = State::idle};
    const TrayIcon::Look update{.state = State::idle, .update = true};
    // More than 4% of 22 by 22 pixels means that the dot changes at least 20 of them.
    EXPECT_GT(differing(TrayIcon::image(idle, 22), TrayIcon::image(update, 22), lightBar), 0.04);
}

TEST(TrayIconTest, HoursAndMinutesCountWholeMinutes) {
    // Begun minutes are dropped: 59.9 seconds are still 0:00, and 45296 seconds (12 h 34 min 56 s)
    // give 12:34. Negative input counts as zero, hours have no leading zero, and they run on past
    // a day, so 360060 seconds give 100:01.
    const std::pair<double, const char*> cases[] = {
        {0, "0:00"},    {59.9, "0:00"},   {60, "0:01"}, {3599, "0:59"},
        {3600, "1:00"}, {45296, "12:34"}, {-5, "0:00"}, {100 * 3600 + 60, "100:01"},
    };
    for (const auto& [seconds, expected] : cases)
        EXPECT_EQ(TrayIcon::hoursAndMinutes(seconds), QLatin1String(expected)) << seconds;
}

} // namespace
} // namespace vok

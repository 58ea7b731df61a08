/*
 * Checks a project badge's text, tooltip, accessible name, size and painted colours against the
 * project's serial and an internal flag. Colours are read back from pixels after painting the
 * badge into an image, while sizes are compared with font metrics. The last test takes one badge
 * through several setters, to see its values change with them.
 */
#include "app/views/components/ProjectBadge.h"
#include "app/views/components/Palette.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gmock/gmock.h>

namespace vok {
namespace {

Project withSerial(const QString& serial) {
    return {
        .serial = serial, .name = QStringLiteral("Facade"), .clientName = QStringLiteral("Acme")};
}

// The badge drawn on a transparent image, to read back the colours it used.
QImage rendered(ProjectBadge& badge) {
    // The badge sits in no layout and is not shown, so it gets its size here, and the image then
    // takes the same size.
    badge.resize(badge.sizeHint());
    QImage image(badge.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Leaving out DrawWindowBackground keeps the widget's background from being painted under the
    // faint fill, which would spoil the alpha check.
    badge.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

// Alpha is ignored, so faint fill and solid text can be held against one colour. Each channel may
// be off by 8: for a red of 100, 92 to 108 pass and 109 fails.
bool sameHue(QColor seen, QColor wanted) {
    return qAbs(seen.red() - wanted.red()) <= 8 && qAbs(seen.green() - wanted.green()) <= 8 &&
           qAbs(seen.blue() - wanted.blue()) <= 8;
}

TEST(ProjectBadgeTest, EachKindHasItsTextColourTooltipAndSpokenLabel) {
    struct Case {
        const char* what;
        QString serial;
        bool isInternal;
        QString text;
        QColor colour;
        QString tooltip;
        QString spoken;
    };
    const QString waitingTip =
        QStringLiteral("No project number yet. Time is kept, but the number is still needed");
    // The internal flag wins over a number, and a LOCAL: serial gives the same badge as an empty
    // one.
    const Case cases[] = {
        {"numbered", QStringLiteral("2026-014"), false, QStringLiteral("2026-014"),
         Palette::action(), QStringLiteral("Project 2026-014"),
         QStringLiteral("Project number 2026-014")},
        {"empty serial", QString(), false, QStringLiteral("no number"), Palette::waiting(),
         waitingTip, QStringLiteral("No project number yet")},
        {"placeholder serial", QStringLiteral("LOCAL:1F0C"), false, QStringLiteral("no number"),
         Palette::waiting(), waitingTip, QStringLiteral("No project number yet")},
        {"internal with a number", QStringLiteral("2026-014"), true, QStringLiteral("internal"),
         Palette::internalWork(), QStringLiteral("Internal. Time that belongs to no project"),
         QStringLiteral("Internal work, no project")},
    };
    for (const Case& c : cases) {
        ProjectBadge badge(withSerial(c.serial), ProjectBadge::Size::regular, c.isInternal);
        EXPECT_EQ(badge.text(), c.text) << c.what;
        EXPECT_EQ(badge.toolTip(), c.tooltip) << c.what;
        EXPECT_EQ(badge.accessibleName(), c.spoken) << c.what;

        // The fill is the kind's colour, faint; the text is the colour itself.
        const QImage image = rendered(badge);
        // Regular size has 9 pixels of side padding, so x = 3 at mid-height is fill, left of the
        // text.
        const QColor fill = image.pixelColor(3, image.height() / 2);
        EXPECT_TRUE(sameHue(fill, c.colour)) << c.what << " " << fill.name().toStdString();
        EXPECT_NEAR(fill.alphaF(), 0.14, 0.02) << c.what;
        bool textInColour = false;
        // The fill's alpha is about 36 (0.14 × 255), so asking for more than 200 leaves it out and
        // a hit must come from the text.
        for (int x = 0; x < image.width() && !textInColour; ++x)
            for (int y = 0; y < image.height() && !textInColour; ++y)
                textInColour = image.pixelColor(x, y).alpha() > 200 &&
                               sameHue(image.pixelColor(x, y), c.colour);
        EXPECT_TRUE(textInColour) << c.what;
    }
}

TEST(ProjectBadgeTest, PaddingFollowsTheSizeAndLongNumbersAreNeverSqueezed) {
    struct Case {
        ProjectBadge::Size size;
        int pixels;
        int sides;
        int above;
    };
    const Case cases[] = {
        {ProjectBadge::Size::prominent, 17, 10, 5},
        {ProjectBadge::Size::regular, 14, 9, 5},
        {ProjectBadge::Size::compact, 12, 7, 3},
    };
    const QString longSerial = QStringLiteral("STUDIO-2026-0000142-B");
    for (const Case& c : cases) {
        ProjectBadge badge(withSerial(longSerial), c.size);
        const QFont font = ProjectBadge::font(c.size);
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_EQ(font.weight(), QFont::DemiBold);
        const QFontMetrics metrics(font);
        // Text widths differ between systems, so the expected size comes from the metrics. Compact
        // adds 2 × 7 = 14 to the width and 2 × 3 = 6 to the height.
        EXPECT_EQ(badge.sizeHint(), QSize(metrics.horizontalAdvance(longSerial) + 2 * c.sides,
                                          metrics.height() + 2 * c.above));
        // A narrow row cannot shrink it.
        EXPECT_EQ(badge.minimumSizeHint(), badge.sizeHint());
        EXPECT_EQ(badge.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    }
}

TEST(ProjectBadgeTest, FollowsNewValuesWithoutKeepingState) {
    ProjectBadge badge(withSerial(QString()));
    const QSize waiting = badge.sizeHint();
    badge.setProject(withSerial(QStringLiteral("P26001")));
    EXPECT_EQ(badge.kind(), ProjectBadge::Kind::numbered);
    EXPECT_EQ(badge.toolTip(), QStringLiteral("Project P26001"));
    badge.setInternal(true);
    EXPECT_EQ(badge.text(), QStringLiteral("internal"));
    badge.setBadgeSize(ProjectBadge::Size::prominent);
    // Heights are compared because the text has changed too, so a width would not show the effect
    // of the size alone.
    EXPECT_GT(badge.sizeHint().height(), waiting.height());
}

} // namespace
} // namespace vok

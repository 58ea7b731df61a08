/*
 * Tests a wrapping row layout by its arithmetic, then the client suggestions that place their
 * chips in such a row. The layout tests use boxes of fixed size, so positions and heights can be
 * worked out by hand. The suggestion tests feed names and a total, and read back the labels, the
 * chips and the picked signal. The last test renders a single chip to an image to measure how
 * hovering changes its colours.
 */
#include "app/views/components/ClientSuggestions.h"
#include "app/views/components/Palette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

// A flow item of a known ideal size.
class Box : public QWidget {
public:
    explicit Box(QSize size)
        : m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

// A flow of boxes in a container, laid out in `width`.
struct Flow {
    QWidget container;
    // The container is the parent and deletes the row, so the raw pointer is valid as long as this
    // struct lives. The 6 is the gap in pixels, both between items and between rows.
    FlowRow* flow = new FlowRow(6, &container);
    QList<Box*> boxes;

    explicit Flow(const QList<QSize>& sizes) {
        for (QSize size : sizes) {
            boxes.append(new Box(size));
            flow->addWidget(boxes.last());
        }
    }
    // Sets the geometry directly, so the boxes get their positions without the container being
    // shown or events running. The height of 1000 is more than any case needs.
    void layOut(int width) { flow->setGeometry(QRect(0, 0, width, 1000)); }
};

TEST(FlowRowTest, WrapsWhereTheNextItemWouldPassTheRightEdge) {
    struct Case {
        const char* what;
        QList<QSize> sizes;
        int width;
        QList<QPoint> positions;
        int height;
    };
    const QSize chip(50, 20);
    // Three chips of 50 with two gaps of 6 need 162. At 161 the third would end one pixel too far,
    // so it moves to y = 20 + 6 = 26 and the height becomes 26 + 20 = 46. In the last case the
    // first row is 30 tall, so the next starts at 36 and ends at 46.
    const Case cases[] = {
        {"exact fit stays on one row", {chip, chip, chip}, 162, {{0, 0}, {56, 0}, {112, 0}}, 20},
        {"one pixel short wraps the last", {chip, chip, chip}, 161, {{0, 0}, {56, 0}, {0, 26}}, 46},
        {"an over-wide item sits alone at full width",
         {chip, QSize(300, 20), chip},
         200,
         {{0, 0}, {0, 26}, {0, 52}},
         72},
        {"rows are top-aligned and the next starts under the tallest",
         {QSize(50, 20), QSize(50, 30), QSize(50, 10)},
         110,
         {{0, 0}, {56, 0}, {0, 36}},
         46},
    };
    for (const Case& c : cases) {
        Flow flow(c.sizes);
        flow.layOut(c.width);
        for (int i = 0; i < c.positions.size(); ++i) {
            EXPECT_EQ(flow.boxes[i]->pos(), c.positions[i]) << c.what << " item " << i;
            // The 300-wide box must keep its size in a row of 200: it is neither shrunk nor
            // clipped to the width.
            EXPECT_EQ(flow.boxes[i]->size(), c.sizes[i]) << c.what << " item " << i;
        }
        EXPECT_EQ(flow.flow->heightForWidth(c.width), c.height) << c.what;
    }
}

TEST(FlowRowTest, WithoutAWidthReportsTheWidestRowAndNothingForNoItems) {
    Flow three({QSize(50, 20), QSize(60, 24), QSize(70, 20)});
    // 50 + 60 + 70 plus two gaps of 6 is 192, and the tallest item gives 24.
    EXPECT_EQ(three.flow->sizeHint(), QSize(192, 24));
    Flow none({});
    EXPECT_EQ(none.flow->sizeHint(), QSize(0, 0));
    EXPECT_EQ(none.flow->heightForWidth(300), 0);
}

TEST(ClientSuggestionsTest, CaptionCountsTheNamesLeftOut) {
    struct Case {
        QStringList shown;
        qsizetype total;
        QString hidden; // empty: no count shown
    };
    const QStringList five = {QStringLiteral("Acme"), QStringLiteral("Acme Bouw"),
                              QStringLiteral("Acme Zorg"), QStringLiteral("Bacme"),
                              QStringLiteral("Placme")};
    // The count is the total minus the names shown: 9 - 5 gives "4 more". With 5 of 5, or none at
    // all, the label is hidden.
    const Case cases[] = {
        {five, 5, QString()},
        {five, 9, QStringLiteral("4 more, keep typing")},
        {five, 6, QStringLiteral("1 more, keep typing")},
        {{}, 0, QString()},
    };
    for (const Case& c : cases) {
        ClientSuggestions suggestions(12);
        suggestions.setSuggestions({c.shown, c.total});
        auto* caption = suggestions.findChild<QLabel*>(QStringLiteral("suggestionsCaption"));
        auto* hidden = suggestions.findChild<QLabel*>(QStringLiteral("hiddenSuggestions"));
        EXPECT_EQ(caption->text(), QStringLiteral("Already in the studio"));
        EXPECT_EQ(caption->font().pixelSize(), 11);
        // The widget is never shown here, so isVisible() would be false in each case;
        // isVisibleTo() tells whether the label would appear with its parent.
        EXPECT_EQ(hidden->isVisibleTo(&suggestions), !c.hidden.isEmpty()) << c.total;
        if (!c.hidden.isEmpty()) {
            EXPECT_EQ(hidden->text(), c.hidden);
        }
        QStringList chips;
        for (auto* chip : suggestions.findChildren<ClientLabel*>())
            chips.append(chip->name());
        EXPECT_EQ(chips, c.shown);
        // No names: the caption line alone, and a chip area of no height.
        EXPECT_EQ(suggestions.flow()->heightForWidth(300) == 0, c.shown.isEmpty());
    }
}

TEST(ClientSuggestionsTest, ClickingAChipPicksExactlyItsName) {
    ClientSuggestions suggestions(12);
    // The trailing blank is deliberate input: the signal, the tooltip and the accessible name must
    // carry it untrimmed.
    suggestions.setSuggestions({{QStringLiteral("Acme"), QStringLiteral("Acme Bouw ")}, 2});
    suggestions.resize(300, 80);
    suggestions.show();
    QSignalSpy picked(&suggestions, &ClientSuggestions::picked);
    auto chips = suggestions.findChildren<ClientLabel*>();
    ASSERT_EQ(chips.size(), 2);
    ClientLabel* second = chips[0]->name() == QStringLiteral("Acme") ? chips[1] : chips[0];
    // The padding takes clicks too, not only the glyphs.
    QTest::mouseClick(second, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0][0].toString(), QStringLiteral("Acme Bouw "));
    EXPECT_EQ(second->toolTip(), QStringLiteral("Use Acme Bouw "));
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Use client Acme Bouw "));
}

TEST(ClientSuggestionsTest, HoveringDarkensTheChip) {
    ClientLabel chip(QStringLiteral("Acme"), 12);
    chip.resize(chip.sizeHint());
    chip.show();
    // Draws the chip on a transparent image without the window background, so the alpha read back
    // is the chip's own. Returns the fill, taken in the left padding at half height, and the
    // highest alpha found anywhere, which is that of the text.
    auto inkOf = [&chip] {
        QImage image(chip.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        chip.render(&image, {}, {}, QWidget::DrawChildren);
        int darkest = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                darkest = qMax(darkest, image.pixelColor(x, y).alpha());
        return std::pair(image.pixelColor(2, image.height() / 2).alphaF(), darkest);
    };
    const auto [restFill, restInk] = inkOf();
    // Sent straight to the chip, so the test doesn't depend on where the real pointer is.
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
    QApplication::sendEvent(&chip, &enter);
    EXPECT_TRUE(chip.isHovering());
    const auto [hoverFill, hoverInk] = inkOf();
    // The fill is 7% of the primary colour's alpha at rest and 13% under the pointer. The
    // tolerance of 0.01 covers rounding to 8-bit alpha, where one step is about 0.004.
    EXPECT_NEAR(restFill, 0.07 * Palette::primary().alphaF(), 0.01);
    EXPECT_NEAR(hoverFill, 0.13 * Palette::primary().alphaF(), 0.01);
    // Secondary text is half-transparent; primary text is solid.
    EXPECT_LT(restInk, 200);
    EXPECT_GT(hoverInk, 240);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&chip, &leave);
    EXPECT_FALSE(chip.isHovering());
}

} // namespace
} // namespace vok

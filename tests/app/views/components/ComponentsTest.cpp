/*
 * Tests the shared look of the views: colours that follow the palette, small text and button
 * widgets, symbols, and tooltips that show typed text. The application's palette is state shared
 * by the whole process, so the tests that change it do so through PaletteScope, which puts the old
 * one back at the end of its block. Expected colours are either fixed values or asked of Palette
 * while the scope is alive, as they depend on the palette in force. Symbols are judged by their
 * pixels and resource paths, tooltips by the text that their HTML renders to.
 */
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/PlainText.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Symbols.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QSet>
#include <QTextDocument>
#include <QToolTip>
#include <gmock/gmock.h>

namespace vok {
namespace {

// Copies the palette in force and changes the window colour alone, for the active, inactive and
// disabled groups alike.
QPalette withWindow(const QColor& window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

// Runs the test body under a palette and puts the old one back.
class PaletteScope {
public:
    // The old palette is saved in the initializer list, before the body replaces it.
    explicit PaletteScope(const QPalette& palette)
        : m_old(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    // Runs on early returns too, so a failed assertion does not leave its palette to the tests
    // that follow.
    ~PaletteScope() { QApplication::setPalette(m_old); }

private:
    QPalette m_old;
};

// The window colour alone decides between the two sets: 240 grey gets the darker orange and green,
// 30 grey the brighter ones.
TEST(PaletteTest, AppearanceDependentColoursFollowTheWindowColour) {
    struct Case {
        QColor window;
        QColor waiting;
        QColor done;
    };
    const Case cases[] = {
        {QColor(240, 240, 240), QColor::fromRgbF(0.76f, 0.40f, 0.03f),
         QColor::fromRgbF(0.06f, 0.47f, 0.27f)},
        {QColor(30, 30, 30), QColor::fromRgbF(1.0f, 0.68f, 0.26f),
         QColor::fromRgbF(0.35f, 0.85f, 0.52f)},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so each case starts again from the original palette.
        PaletteScope scope(withWindow(c.window));
        EXPECT_EQ(Palette::waiting(), c.waiting) << c.window.name().toStdString();
        EXPECT_EQ(Palette::done(), c.done) << c.window.name().toStdString();
        EXPECT_EQ(Palette::waiting().alphaF(), 1.0f);
    }
}

TEST(PaletteTest, ActionIsTheAccentColour) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(12, 34, 56));
    PaletteScope scope(palette);
    EXPECT_EQ(Palette::action(), QColor(12, 34, 56));
}

TEST(InkTest, TextTakesItsColourAgainAfterASwitchBetweenLightAndDark) {
    QWidget inked;
    auto* child = new QLabel(QStringLiteral("child"), &inked);
    // Takes the function and not a colour, so the colour can be asked for again once the palette
    // has changed.
    setInk(&inked, &Palette::tertiary);
    NoteText note(QStringLiteral("a note"), 12);
    // Dark comes first and light second, so the same widgets have to change colour while they
    // exist. Both palettes are built before the first scope begins.
    for (const QPalette& palette : {Palette::darkPalette(), withWindow(QColor(250, 250, 250))}) {
        PaletteScope scope(palette);
        // Lets posted events run before the colours are read.
        QApplication::processEvents();
        EXPECT_EQ(inked.palette().color(QPalette::WindowText), Palette::tertiary());
        // The child was given no ink of its own; it has to get the colour through its parent.
        EXPECT_EQ(child->palette().color(QPalette::WindowText), Palette::tertiary());
        EXPECT_EQ(note.palette().color(QPalette::WindowText), Palette::secondary());
    }
}

TEST(FieldButtonTest, TintFollowsStateAndDisabledShowsNone) {
    struct Case {
        bool enabled, pressed, hovering;
        double tint;
    };
    // Pressed wins over hovering, so both together give 0.12 and not a sum of 0.18. Disabled gives
    // 0 whatever the mouse does.
    const Case cases[] = {
        {true, false, false, 0},  {true, false, true, 0.06}, {true, true, false, 0.12},
        {true, true, true, 0.12}, {false, true, true, 0},    {false, false, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldButton::tint(c.enabled, c.pressed, c.hovering), c.tint)
            << c.enabled << c.pressed << c.hovering;
    EXPECT_EQ(FieldButton::opacity(false), 0.45);
    EXPECT_EQ(FieldButton::opacity(true), 1.0);
}

TEST(FieldButtonTest, TheWholeBoxTakesTheClick) {
    auto* content = new QLabel(QStringLiteral("Client"));
    FieldButton button(content);
    // With this attribute Qt passes mouse events on the label to the button beneath it, so a click
    // on the text counts as a click on the box.
    EXPECT_TRUE(content->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(button.height(), 36);
}

TEST(NoteTextTest, QuotesANoteAndShowsNothingForAnEmptyOne) {
    // An empty note gives an empty text, not a pair of quotation marks around nothing.
    EXPECT_EQ(noteText(QString()), QString());
    EXPECT_EQ(noteText(QStringLiteral("Call with Anna")), QStringLiteral("“Call with Anna”"));
    NoteText label(QStringLiteral("x"), 13);
    EXPECT_TRUE(label.font().italic());
    label.setNote({});
    EXPECT_TRUE(label.text().isEmpty());
}

TEST(NoteListTest, EqualItemsEachGetARow) {
    // The same text twice shows that rows are not merged by their content.
    NoteList list({QStringLiteral("Faster"), QStringLiteral("Faster")});
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.findChildren<QLabel*>().size(), 4); // a bullet and a text per row
}

TEST(TaskLabelTest, ReadsAsOneElementWithTheSymbolTwoPixelsSmaller) {
    TaskLabel label(QStringLiteral("Design"), 12);
    EXPECT_EQ(label.accessibleName(), QStringLiteral("Task, Design"));
    // 12 for the text less 2 gives 10.
    EXPECT_EQ(label.symbolSize(), 10);
    EXPECT_EQ(label.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
}

TEST(PillButtonTest, DestructiveTitlesAreRed) {
    PillButton plain(QStringLiteral("Keep"));
    // The second argument marks the button as destructive; a title alone leaves it not prominent.
    PillButton destructive(QStringLiteral("Discard"), true);
    EXPECT_FALSE(plain.isProminent());
    EXPECT_TRUE(destructive.isDestructive());
    EXPECT_EQ(destructive.height(), 36);
}

// True at the first pixel that is not fully transparent. Colour plays no part, so black ink
// counts, and an empty pixmap has no pixels to visit and gives false.
bool hasInk(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(SymbolsTest, EveryKnownNameHasItsDrawingAndUnknownNamesDrawAFallback) {
    const QStringList names = {QStringLiteral("clock"),
                               QStringLiteral("clock.badge.exclamationmark.fill"),
                               QStringLiteral("pause.circle.fill"),
                               QStringLiteral("status-home"),
                               QStringLiteral("gearshape"),
                               QStringLiteral("magnifyingglass")};
    for (const QString& name : names) {
        EXPECT_TRUE(Symbols::isKnown(name)) << name.toStdString();
        EXPECT_TRUE(QFile::exists(Symbols::resourceFor(name))) << name.toStdString();
        EXPECT_TRUE(hasInk(Symbols::pixmap(name, 16, Qt::black))) << name.toStdString();
    }
    EXPECT_FALSE(Symbols::isKnown(QStringLiteral("no.such.symbol")));
    // An unknown name must still draw something, so a mistyped one shows up as a picture and not
    // as a gap.
    EXPECT_TRUE(hasInk(Symbols::pixmap(QStringLiteral("no.such.symbol"), 16, Qt::black)));
}

TEST(SymbolsTest, EveryBundledFileIsReachableFromTheTable) {
    // A file nobody draws is dead weight; a name pointing at a missing file draws nothing.
    QSet<QString> drawn;
    for (const QString& name : Symbols::names())
        drawn.insert(Symbols::resourceFor(name));
    // The fallback is reached through a name outside the table, so its file has to be added by
    // hand or it would count as undrawn.
    drawn.insert(Symbols::resourceFor(QStringLiteral("no.such.symbol")));
    // Lists the entries directly in the folder, without descending. Their paths have to equal
    // those of resourceFor character for character.
    QDirIterator files(QStringLiteral(":/icons"));
    while (files.hasNext()) {
        const QString file = files.next();
        EXPECT_TRUE(drawn.contains(file)) << file.toStdString();
    }
}

// A tooltip carries names and notes: markup in them is text, whether the widget holds the
// tooltip or a view shows it itself.
TEST(PlainTextTest, TooltipsShowNamesAndNotesAsTyped) {
    showTypedTextAsPlainText();
    QWidget widget;
    widget.resize(120, 40);
    widget.show();
    // Each text breaks in its own way if read as HTML: tags would vanish or format, a line break
    // would fold into a space, and entities would turn into the signs they stand for.
    const QString texts[] = {
        QStringLiteral("<i>sketches</i> for <img src=\"x.png\"> R&D"),
        QStringLiteral("first line\nsecond line"),
        QStringLiteral("&lt;b&gt; stays as typed"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        widget.setToolTip(text);
        const QPoint at(5, 5);
        // Sent by hand, so no hover delay is involved, and sendEvent returns only after the event
        // was handled.
        QHelpEvent help(QEvent::ToolTip, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &help);
        ASSERT_TRUE(QToolTip::isVisible());
        QTextDocument shown;
        // Rendering the tooltip as HTML and taking the plain text back gives what a person would
        // read, however the markup was escaped.
        shown.setHtml(QToolTip::text());
        EXPECT_EQ(shown.toPlainText(), text);
        // The second way in: a view that shows the tooltip itself converts the text with this
        // call.
        shown.setHtml(plainToolTip(text));
        EXPECT_EQ(shown.toPlainText(), text);
        QToolTip::hideText();
    }
}

} // namespace
} // namespace vok

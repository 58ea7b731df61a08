/*
 * Checks what the menu bar or tray shows for a tracking session: symbol, caption, spoken text and
 * the small picture's look. Table cases build a fresh model on a shared virtual clock, set the
 * preferences, start a session, let time pass and then derive the label from the model. Time moves
 * only when a test advances it, and the tracker is reloaded afterwards so that the label sees the
 * new time. Further tests cut long texts, count the change signals of a live label and measure the
 * drawn image.
 */
#include "app/MenuBarLabel.h"

#include "model/ModelHarness.h"

#include <QPainter>
#include <QPixmap>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;

namespace {

using Style = AppSettings::MenuBarStyle;
using Format = AppSettings::TimeFormat;

// The kind of session a case opens through begin(); none leaves the tracker idle.
enum class Work { none, numbered, unnumbered, internal, internalUnnamed, longName };

// One row of the label table. Rows name only the fields that differ from the defaults, and
// designated initialisers must follow the order of declaration here, so a new field goes where the
// rows can still name it in order.
struct LabelCase {
    const char* what;
    Work work;
    // Seconds between the start of the session and the pause or the reading.
    double elapsed = 0;
    bool paused = false;
    std::optional<QString> update = std::nullopt;
    // Ten hours lie beyond every elapsed time in the table, so the warning shows only in rows that
    // lower this to 1.
    qint64 warningHours = 10;
    Style style = Style::time;
    Format format = Format::clock;
    MenuBarLabel::State expected;
};

class MenuBarLabelTest : public ::testing::Test {
protected:
    EarlierJobsEnded earlier;
    // Shared with each computer a test makes. The clock is not set back between cases, so elapsed
    // times count from the start of a case's own session.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);

    // Adds both projects whatever the work is, then opens at most one session at the clock's
    // present time. The model must already have a tracker, and whoever opens a session here stops
    // it at the end of the case.
    static void begin(AppModel& model, Work work) {
        const Project website{.serial = QStringLiteral("2024-031"),
                              .name = QStringLiteral("Website")};
        // Stands for a project without a number to show: the table expects its name in the caption
        // where the other project gives its serial.
        const Project shed{.serial = QStringLiteral("LOCAL:7"),
                           .name = QStringLiteral("Garden shed")};
        addProjects(model, {website, shed});
        Tracker& tracker = *model.tracker();
        switch (work) {
        case Work::none:
            break;
        case Work::numbered:
            tracker.start(website, {}, {});
            break;
        case Work::unnumbered:
            tracker.start(shed, {}, {});
            break;
        case Work::internal:
            tracker.startInternal(QStringLiteral("Team meeting"), {}, {});
            break;
        // Internal work with no description, which must leave neither a gap nor a text behind the
        // time in the caption.
        case Work::internalUnnamed:
            tracker.startInternal(QString(), {}, {});
            break;
        case Work::longName:
            tracker.startInternal(QStringLiteral("Quarterly reviews"), {}, {});
            break;
        }
    }

    // Fills in just the version number, the one part of an available update that the expected
    // texts mention.
    static UpdateChecker::Available version(const QString& number) {
        return {.manifest = {.version = number}, .package = {}};
    }
};

TEST_F(MenuBarLabelTest, DerivesSymbolCaptionAndSpokenTextFromTheModel) {
    // The caption counts seconds, while the spoken text drops them: 725 seconds read 12:05 and
    // 12m, and 3700 read 1:01:40 and 1h 1m. In decimal, 725 / 3600 = 0.201 gives 0.20. For the
    // symbol, paused comes before the long-running warning, and both come before the update badge;
    // the spoken text names the update all the same.
    const LabelCase cases[] = {
        {.what = "no session",
         .work = Work::none,
         .expected = {"clock", std::nullopt, "Vok: not tracking"}},
        {.what = "no session, an update waits",
         .work = Work::none,
         .update = "2.1",
         .expected = {"clock.badge", std::nullopt, "Vok: not tracking, version 2.1 available"}},
        {.what = "paused 65 minutes in while an update waits: the time stands still",
         .work = Work::numbered,
         .elapsed = 3900,
         .paused = true,
         .update = "2.1",
         .expected = {"pause.circle.fill", "1:05:00",
                      "Vok: paused on Website, 1h 5m, version 2.1 available"}},
        {.what = "past the warning hours hides the update badge",
         .work = Work::numbered,
         .elapsed = 3700,
         .update = "2.1",
         .warningHours = 1,
         .expected = {"clock.badge.exclamationmark.fill", "1:01:40",
                      "Vok: tracking Website, 1h 1m, version 2.1 available"}},
        {.what = "paused past the warning hours",
         .work = Work::numbered,
         .elapsed = 3700,
         .paused = true,
         .warningHours = 1,
         .expected = {"pause.circle.fill", "1:01:40", "Vok: paused on Website, 1h 1m"}},
        {.what = "running while an update waits",
         .work = Work::numbered,
         .elapsed = 60,
         .update = "2.1",
         .expected = {"clock.badge.fill", "1:00",
                      "Vok: tracking Website, 1m, version 2.1 available"}},
        {.what = "clock only",
         .work = Work::numbered,
         .elapsed = 725,
         .style = Style::clockOnly,
         .expected = {"clock.fill", std::nullopt, "Vok: tracking Website, 12m"}},
        {.what = "time and project number",
         .work = Work::numbered,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .expected = {"clock.fill", "12:05  2024-031", "Vok: tracking Website, 12m"}},
        {.what = "decimal time and project number",
         .work = Work::numbered,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .format = Format::decimal,
         .expected = {"clock.fill", "0.20  2024-031", "Vok: tracking Website, 12m"}},
        {.what = "a project without a number shows its name",
         .work = Work::unnumbered,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .expected = {"clock.fill", "12:05  Garden shed", "Vok: tracking Garden shed, 12m"}},
        {.what = "internal work shows its description",
         .work = Work::internal,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .expected = {"clock.fill", "12:05  Team meeting", "Vok: tracking Team meeting, 12m"}},
        {.what = "an empty project text leaves the time alone",
         .work = Work::internalUnnamed,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .expected = {"clock.fill", "12:05", "Vok: tracking , 12m"}},
        {.what = "a long text is cut in the caption, never in the spoken text",
         .work = Work::longName,
         .elapsed = 725,
         .style = Style::timeAndProject,
         .expected = {"clock.fill", QStringLiteral("12:05  Quarterly revie\u2026"),
                      "Vok: tracking Quarterly reviews, 12m"}},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new computer and model for each row keep settings, sessions and a waiting update from
        // reaching the next one.
        Computer computer{time};
        const auto model = computer.makeModel();
        model->settings()->setMenuBarStyle(c.style);
        model->settings()->setTimeFormat(c.format);
        model->settings()->setLongRunningWarningHours(c.warningHours);
        if (c.update)
            model->setAvailableUpdate(version(*c.update));
        // The session has to start before the clock moves, or none of the elapsed seconds would
        // belong to it.
        begin(*model, c.work);
        time->advance(c.elapsed);
        if (c.paused) {
            model->tracker()->pause(time->now());
            // Ten more minutes pass during the pause and must not count: the row with 3900 seconds
            // still reads 1:05:00, not 1:15:00.
            time->advance(600);
        }
        // Moving the virtual clock alone does not refresh the tracker; the reload makes it take up
        // the present time.
        model->tracker()->reload();
        const MenuBarLabel::State state = MenuBarLabel::stateOf(*model);
        EXPECT_EQ(state.symbolName, c.expected.symbolName);
        EXPECT_EQ(state.caption, c.expected.caption);
        EXPECT_EQ(state.accessibilityLabel, c.expected.accessibilityLabel);
        // The row without work never opened a session, so there is nothing to stop.
        if (c.work != Work::none)
            model->tracker()->stop();
    }
}

TEST_F(MenuBarLabelTest, ThePictureTellsTheStateAndTheHoursAndMinutesOfAnOpenSession) {
    using TrayState = TrayIcon::State;
    // The picture shows hours and minutes, unlike the caption: 725 seconds are 0:12 here and 12:05
    // there. Seconds are cut off, not rounded, so 3959 seconds (1 h 5 min 59 s) give 1:05.
    const struct {
        const char* what;
        Work work;
        double elapsed;
        bool paused;
        bool away;
        qint64 warningHours;
        Style style;
        TrayIcon::Look expected;
    } cases[] = {
        {"no session", Work::none, 0, false, false, 10, Style::time, {}},
        {"running, whole minutes only",
         Work::numbered,
         3959,
         false,
         false,
         10,
         Style::time,
         {.state = TrayState::running, .time = "1:05"}},
        {"paused",
         Work::numbered,
         125,
         true,
         false,
         10,
         Style::time,
         {.state = TrayState::paused, .time = "0:02"}},
        {"away while running",
         Work::numbered,
         125,
         false,
         true,
         10,
         Style::time,
         {.state = TrayState::away, .time = "0:02"}},
        {"away wins over paused",
         Work::numbered,
         125,
         true,
         true,
         10,
         Style::time,
         {.state = TrayState::away, .time = "0:02"}},
        {"past the warning hours",
         Work::numbered,
         3700,
         false,
         false,
         1,
         Style::time,
         {.state = TrayState::running, .longRunning = true, .time = "1:01"}},
        {"clock only shows no time",
         Work::numbered,
         725,
         false,
         false,
         10,
         Style::clockOnly,
         {.state = TrayState::running}},
        {"the project in the caption, the time alone in the picture",
         Work::numbered,
         725,
         false,
         false,
         10,
         Style::timeAndProject,
         {.state = TrayState::running, .time = "0:12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Computer computer{time};
        const auto model = computer.makeModel();
        model->settings()->setMenuBarStyle(c.style);
        model->settings()->setLongRunningWarningHours(c.warningHours);
        begin(*model, c.work);
        time->advance(c.elapsed);
        if (c.paused)
            model->tracker()->pause(time->now());
        model->tracker()->reload();
        // A pending idle report is what turns the look to away, even for a paused session. Its 60
        // seconds are not taken off the time shown: 125 seconds still give 0:02, where 65 would
        // give 0:01.
        if (c.away)
            model->setIdleReport(
                IdleReport{.began = time->now() - 60, .seconds = 60, .entryId = {}});
        const TrayIcon::Look look = MenuBarLabel::lookOf(*model);
        EXPECT_EQ(look.state, c.expected.state);
        EXPECT_EQ(look.longRunning, c.expected.longRunning);
        EXPECT_EQ(look.time, c.expected.time);
        if (c.work != Work::none)
            model->tracker()->stop();
    }
}

// A text of up to 16 characters stays whole. A longer one keeps its first 15 and gets an ellipsis
// as the sixteenth, so 17 letters become 15 letters and the ellipsis.
TEST_F(MenuBarLabelTest, CutsProjectTextsPastSixteenCharactersAsAReaderCountsThem) {
    // Two UTF-16 units that read as one character: sixteen of them have a length of 32 and must
    // still pass uncut.
    const QString e = QStringLiteral("e\u0301"); // e and a combining acute
    // Three emoji held together by zero-width joiners, eight UTF-16 units for one visible
    // character. A cut by units could split the family or even a surrogate pair.
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {QStringLiteral("ABCDEFGHIJKLMNOP"), QStringLiteral("ABCDEFGHIJKLMNOP")},
        {QStringLiteral("ABCDEFGHIJKLMNOPQ"), QStringLiteral("ABCDEFGHIJKLMNO\u2026")},
        {e.repeated(16), e.repeated(16)},
        {e.repeated(17), e.repeated(15) + QChar(0x2026)},
        {family + QStringLiteral("ABCDEFGHIJKLMNO"), family + QStringLiteral("ABCDEFGHIJKLMNO")},
        {family.repeated(17), family.repeated(15) + QChar(0x2026)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuBarLabel::shortened(c.text), c.shown) << c.text.toStdString();
}

// Runs one session through a live label and keeps a running total of its signals, so each expected
// count builds on the steps before it.
TEST_F(MenuBarLabelTest, TellsOfAChangeOnlyWhenWhatItShowsChanged) {
    Computer computer{time};
    const auto model = computer.makeModel();
    // With the clock alone there is no caption, which leaves only the symbol and the spoken text
    // to change at first.
    model->settings()->setMenuBarStyle(Style::clockOnly);
    MenuBarLabel label(*model);
    int changes = 0;
    QObject::connect(&label, &MenuBarLabel::changed, [&] { ++changes; });
    // Advances and reloads second by second, because one jump over several seconds would hide
    // signals sent too often in between.
    const auto tick = [&](int seconds) {
        for (int i = 0; i < seconds; ++i) {
            time->advance(1);
            model->tracker()->reload(); // what the tracker's one-second clock does
        }
    };

    // Adding the projects and starting the session may together send one signal only.
    begin(*model, Work::numbered);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(label.state().symbolName, QStringLiteral("clock.fill"));
    tick(58); // the symbol alone: the seconds change nothing shown
    EXPECT_EQ(changes, 1);
    tick(2); // the spoken text reaches a minute
    EXPECT_EQ(changes, 2);

    // The caption appears at 60 seconds, the third change; the next second turns it to 1:01, the
    // fourth.
    model->settings()->setMenuBarStyle(Style::time);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(label.state().caption, QStringLiteral("1:00"));
    tick(1);
    EXPECT_EQ(changes, 4);
    // 61 seconds are 0.0169 hours, shown as 0.02. This switch is the fifth change, counted after
    // the ticks below: at 66 seconds 0.0183 still gives 0.02, so those add none.
    model->settings()->setTimeFormat(Format::decimal);
    EXPECT_EQ(label.state().caption, QStringLiteral("0.02"));
    tick(5); // still 0.02 h and 1m
    EXPECT_EQ(changes, 5);

    model->setAvailableUpdate(version(QStringLiteral("2.1")));
    EXPECT_EQ(label.state().symbolName, QStringLiteral("clock.badge.fill"));
    EXPECT_EQ(changes, 6);

    // Symbol, caption and spoken text all change when the session stops, yet the listener hears of
    // it once.
    model->tracker()->stop();
    EXPECT_EQ(changes, 7);
    EXPECT_EQ(label.state(), (MenuBarLabel::State{"clock.badge", std::nullopt,
                                                  "Vok: not tracking, version 2.1 available"}));
}

TEST_F(MenuBarLabelTest, DrawsTheSymbolAloneOrWithAGapAndEvenDigits) {
    QPixmap square(64, 64);
    square.fill(Qt::black);
    const QIcon symbol(square);
    const int font = 13;

    // Without a caption the image is a square one pixel larger than the font size, here 14 by 14,
    // with no room kept for a text.
    const QImage alone = MenuBarLabel::rendered(symbol, std::nullopt, font);
    EXPECT_EQ(alone.size(), QSize(font + 1, font + 1));

    const QImage ones = MenuBarLabel::rendered(symbol, QStringLiteral("11:11"), font);
    const QImage zeros = MenuBarLabel::rendered(symbol, QStringLiteral("00:00"), font);
    // The symbol's 14 pixels and more than 5 beyond them must be there for the gap and the digits.
    EXPECT_GT(ones.width(), font + 1 + 5);
    // A 1 is narrower than a 0 in many fonts, so equal widths show that each digit gets the same
    // room.
    EXPECT_EQ(ones.width(), zeros.width()) << "a ticking clock must not change the width";

    const QImage textOnly = MenuBarLabel::rendered(QIcon(), QStringLiteral("0:01"), font);
    EXPECT_FALSE(textOnly.isNull());
    // With an empty icon the symbol's place must go too: the text alone is narrower than the full
    // image by more than the font size.
    EXPECT_LT(textOnly.width(), zeros.width() - font);
}

} // namespace

/*
 * Checks the card that shows one tracked session, in two layers. The texts come from static
 * functions that are handed the session, the locale and the time zone, and for the rows the
 * present moment too, so the expected strings can be fixed. The header, the badge and the buttons
 * are read from a constructed card, through children found by object name. Renaming such a child
 * in the card breaks these tests even when the screen looks the same.
 */
#include "app/views/history/SessionDetailsCard.h"

#include "app/views/components/ProjectBadge.h"
#include "model/ModelHarness.h"

#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>

namespace vok {
namespace {

using testing::localTime;
using testing::sessionAt;

const QLocale kCardDutch(QLocale::Dutch, QLocale::Netherlands);
const QLocale kBritish(QLocale::English, QLocale::UnitedKingdom);
const QTimeZone kAmsterdam("Europe/Amsterdam");

// "label: value" per row, readable when a comparison fails.
std::vector<std::string> rowsOf(const QList<SessionDetailsCard::Fact>& facts) {
    std::vector<std::string> rows;
    // The order of the rows is kept, so two rows that changed places fail a comparison as surely
    // as a wrong value does.
    for (const SessionDetailsCard::Fact& fact : facts)
        rows.push_back(QString(fact.label + QStringLiteral(": ") + fact.value).toStdString());
    return rows;
}

TEST(SessionDetailsCardTest, TheTimeRowSaysHowTheSessionStands) {
    // An open session has a start and no end. Setting pausedAt is what turns its text from
    // "running" into "paused".
    TimeEntry paused = sessionAt(localTime(2026, 3, 4, 9), std::nullopt);
    paused.pausedAt = localTime(2026, 3, 4, 10);
    struct Case {
        const char* what;
        TimeEntry entry;
        QString range;
    };
    // A finished session shows both ends of its range. Without an end, the word for its state
    // takes the place of the second time.
    const Case cases[] = {
        {"finished", sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10, 30)),
         QStringLiteral("09:00 \u2013 10:30")},
        {"running", sessionAt(localTime(2026, 3, 4, 9, 5), std::nullopt),
         QStringLiteral("09:05, running")},
        {"paused now", paused, QStringLiteral("09:00, paused")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SessionDetailsCard::timeRange(c.entry, kCardDutch, kAmsterdam), c.range);
    }
}

TEST(SessionDetailsCardTest, RowsWithoutAValueAreLeftOut) {
    const TimeEntry plain = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10, 30));
    TimeEntry full = plain;
    // 900 seconds are 15 minutes, taken off the 90 between 09:00 and 10:30: Duration becomes 1h
    // 15m and Paused 15m.
    full.pausedSeconds = 900;
    full.note = QStringLiteral("Drawings for the site");
    full.uploadedAt = localTime(2026, 3, 5, 8, 15);
    // A pause still open counts neither in Paused nor in Duration.
    TimeEntry running = sessionAt(localTime(2026, 3, 4, 9), std::nullopt);
    // Counting stops at pausedAt: 09:00 to 10:00 is 60 minutes, less the 300 seconds of earlier
    // pauses, which leaves 55m.
    running.pausedSeconds = 300;
    running.pausedAt = localTime(2026, 3, 4, 10);

    using Fact = SessionDetailsCard::Fact;
    struct Case {
        const char* what;
        TimeEntry entry;
        QList<Fact> facts;
    };
    // Paused and Note are the rows that drop out when empty. Uploaded stays and reads "Not yet"
    // for a session without an upload time.
    const Case cases[] = {
        {"no pause, no note, never handed in",
         plain,
         {{QStringLiteral("When"), QStringLiteral("Wednesday, 4 March")},
          {QStringLiteral("Time"), QStringLiteral("09:00 \u2013 10:30")},
          {QStringLiteral("Duration"), QStringLiteral("1h 30m")},
          {QStringLiteral("Tracked on"), QStringLiteral("Studio computer")},
          {QStringLiteral("Uploaded"), QStringLiteral("Not yet")}}},
        {"paused, with a note, handed in",
         full,
         {{QStringLiteral("When"), QStringLiteral("Wednesday, 4 March")},
          {QStringLiteral("Time"), QStringLiteral("09:00 \u2013 10:30")},
          {QStringLiteral("Duration"), QStringLiteral("1h 15m")},
          {QStringLiteral("Paused"), QStringLiteral("15m")},
          {QStringLiteral("Note"), QStringLiteral("Drawings for the site")},
          {QStringLiteral("Tracked on"), QStringLiteral("Studio computer")},
          {QStringLiteral("Uploaded"), QStringLiteral("5 Mar 2026, 08:15")}}},
        {"paused now",
         running,
         {{QStringLiteral("When"), QStringLiteral("Wednesday, 4 March")},
          {QStringLiteral("Time"), QStringLiteral("09:00, paused")},
          {QStringLiteral("Duration"), QStringLiteral("55m")},
          {QStringLiteral("Paused"), QStringLiteral("5m")},
          {QStringLiteral("Tracked on"), QStringLiteral("Studio computer")},
          {QStringLiteral("Uploaded"), QStringLiteral("Not yet")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 11:00 is the present moment here. It lies an hour past the open pause, so counting that
        // hour would turn 55m into 1h 55m, or 5m into 1h 5m.
        const QList<Fact> facts =
            SessionDetailsCard::facts(c.entry, localTime(2026, 3, 4, 11), kBritish, kAmsterdam);
        EXPECT_EQ(rowsOf(facts), rowsOf(c.facts));
    }
}

TEST(SessionDetailsCardTest, TheHeaderComesFromTheHostsProjectAndTheBadgeFromTheSession) {
    // The session says Admin and the project it is shown with says Office hours, so the expected
    // title tells which of the two the header used.
    TimeEntry internal = TimeEntry::makeInternal(QStringLiteral("Admin"), QStringLiteral("Here"),
                                                 localTime(2026, 3, 4, 9));
    internal.endedAt = localTime(2026, 3, 4, 10);
    const TimeEntry facade = sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    struct Case {
        const char* what;
        TimeEntry entry;
        Project project;
        QString title;
        std::optional<QString> subtitle;
        bool internal;
    };
    // With a client, the client is the title and the project moves to the subtitle. Without one,
    // the project is the title and there is no subtitle.
    const Case cases[] = {
        {"a project without a client", facade,
         Project{.serial = QStringLiteral("P26001"), .name = QStringLiteral("Facade")},
         QStringLiteral("Facade"), std::nullopt, false},
        {"a client and a project", facade,
         Project{.serial = QStringLiteral("P26001"),
                 .name = QStringLiteral("Facade"),
                 .clientName = QStringLiteral("Acme")},
         QStringLiteral("Acme"), QStringLiteral("Facade"), false},
        {"internal time", internal, Project{.name = QStringLiteral("Office hours")},
         QStringLiteral("Office hours"), std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SessionDetailsCard card(c.entry, c.project, {}, {}, {});
        EXPECT_EQ(card.findChild<QLabel*>("title")->text(), c.title);
        auto* subtitle = card.findChild<QLabel*>("subtitle");
        // A missing label counts as no subtitle. A label that exists with empty text is something
        // else and fails the first and last case.
        EXPECT_EQ(subtitle ? std::optional(subtitle->text()) : std::nullopt, c.subtitle);
        EXPECT_EQ(card.findChild<ProjectBadge*>("projectBadge")->isInternal(), c.internal);
        EXPECT_EQ(card.width(), 320);
        // Neither session has a pause or a note, which leaves When, Time, Duration, Tracked on and
        // Uploaded.
        EXPECT_EQ(card.findChildren<QLabel*>("factLabel").size(), 5);
    }
}

TEST(SessionDetailsCardTest, EachButtonCallsItsHostAndNothingElse) {
    // The three callbacks write to one list, so a wrong host, a second call or a changed order
    // shows up in it.
    QStringList calls;
    SessionDetailsCard card(
        sessionAt(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)), Project{},
        [&] { calls << QStringLiteral("edit"); }, [&] { calls << QStringLiteral("delete"); },
        [&] { calls << QStringLiteral("close"); });
    card.show();
    for (const char* name : {"editButton", "deleteButton", "closeButton"})
        card.findChild<QPushButton*>(name)->click();
    EXPECT_EQ(calls, (QStringList{QStringLiteral("edit"), QStringLiteral("delete"),
                                  QStringLiteral("close")}));
    // Taking the card away is left to the host. These hosts just record, so the card is still
    // there after its close button was pressed.
    EXPECT_TRUE(card.isVisible());
}

} // namespace
} // namespace vok

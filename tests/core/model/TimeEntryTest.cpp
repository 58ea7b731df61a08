#include "RecordsTestSupport.h"
#include "common/Records.h"
#include "common/SessionMatcher.h"

#include "model/TimeEntry.h"
#include "support/JsonRead.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace vok {
namespace {

constexpr Instant kNewYear = 1'767'225'600; // 2026-01-01 00:00:00 UTC

// When a case's session started, ended and paused.
struct Times {
    Instant startedAt = 0;
    std::optional<Instant> endedAt;
    std::optional<Instant> pausedAt;
    double pausedSeconds = 0;
};

// The homepage session every case starts from, at the case's times and last changed at its start.
TimeEntry homepageSession(const Times& t) {
    return test::session({.id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"),
                          .machineName = QStringLiteral("Studio iMac"),
                          .startedAt = t.startedAt,
                          .endedAt = t.endedAt,
                          .pausedAt = t.pausedAt,
                          .pausedSeconds = t.pausedSeconds,
                          .projectSerial = QStringLiteral("P26001"),
                          .projectName = QStringLiteral("Website"),
                          .clientName = QStringLiteral("Acme"),
                          .note = QStringLiteral("homepage"),
                          .task = QStringLiteral("Design"),
                          .updatedAt = t.startedAt});
}

TEST(TimeEntry, designatedInitialisersSetEachFieldByName) {
    const TimeEntry e{.id = QStringLiteral("id"),
                      .machineName = QStringLiteral("mac"),
                      .startedAt = 1,
                      .endedAt = 2,
                      .pausedAt = 3,
                      .pausedSeconds = 4,
                      .projectSerial = QStringLiteral("serial"),
                      .projectName = QStringLiteral("name"),
                      .isInternal = true,
                      .clientName = QStringLiteral("client"),
                      .note = QStringLiteral("note"),
                      .task = QStringLiteral("task"),
                      .uploadedAt = 5,
                      .createdAt = 6,
                      .updatedAt = 7,
                      .deletedAt = 8};
    EXPECT_EQ(e.clientName, QStringLiteral("client"));
    EXPECT_TRUE(e.isInternal);
    EXPECT_EQ(e.endedAt, 2);
    EXPECT_EQ(e.pausedAt, 3);
    EXPECT_EQ(e.pausedSeconds, 4);
    EXPECT_EQ(e.uploadedAt, 5);
    EXPECT_EQ(e.createdAt, 6);
    EXPECT_EQ(e.updatedAt, 7);
    EXPECT_EQ(e.deletedAt, 8);
}

TEST(TimeEntry, durationSubtractsEndedAndOpenPausesAndNeverGoesNegative) {
    struct Case {
        const char* what;
        TimeEntry entry;
        Instant now;
        double expected;
    };
    const Case cases[] = {
        {"closed: now plays no part",
         homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 3600}), kNewYear + 99999,
         3600},
        {"closed with ended pauses",
         homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 3600, .pausedSeconds = 600}),
         kNewYear, 3000},
        {"running", homepageSession({.startedAt = kNewYear}), kNewYear + 90, 90},
        {"paused: the open pause counts up to now",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 100, .pausedSeconds = 50}),
         kNewYear + 400, 50},
        {"paused in the future: open pause counts as 0",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 500}), kNewYear + 400, 400},
        {"start after now (clock changed)", homepageSession({.startedAt = kNewYear + 60}), kNewYear,
         0},
        {"pauses longer than the session",
         homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 60, .pausedSeconds = 120}),
         kNewYear, 0},
        {"closed with a stale pause mark",
         homepageSession(
             {.startedAt = kNewYear, .endedAt = kNewYear + 100, .pausedAt = kNewYear + 40}),
         kNewYear, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(c.entry.duration(c.now), c.expected);
    }
}

TEST(TimeEntry, pausedTimeAddsTheOpenPauseUpToTheMoment) {
    EXPECT_EQ(
        homepageSession({.startedAt = kNewYear, .pausedSeconds = 30}).pausedTime(kNewYear + 500),
        30);
    EXPECT_EQ(
        homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 100, .pausedSeconds = 30})
            .pausedTime(kNewYear + 160),
        90);
    EXPECT_EQ(
        homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 100, .pausedSeconds = 30})
            .pausedTime(kNewYear + 50),
        30);
}

TEST(TimeEntry, statesFollowEndAndPauseMark) {
    EXPECT_TRUE(homepageSession({.startedAt = kNewYear}).isTicking());
    EXPECT_FALSE(homepageSession({.startedAt = kNewYear}).isPaused());
    EXPECT_TRUE(homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear}).isPaused());
    EXPECT_FALSE(homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear}).isTicking());
    const TimeEntry closed =
        homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 1, .pausedAt = kNewYear});
    EXPECT_FALSE(closed.isOpen());
    EXPECT_FALSE(closed.isPaused());
    EXPECT_FALSE(closed.isTicking());
    TimeEntry uploaded = closed;
    EXPECT_FALSE(uploaded.isUploaded());
    uploaded.uploadedAt = kNewYear;
    EXPECT_TRUE(uploaded.isUploaded());
}

TEST(TimeEntry, pauseResumeAndStopChangeOnlyTheirFields) {
    struct Case {
        const char* what;
        TimeEntry before;
        std::function<void(TimeEntry&)> act;
        std::optional<Instant> endedAt;
        std::optional<Instant> pausedAt;
        double pausedSeconds;
    };
    const auto pause = [](Instant at) { return [at](TimeEntry& e) { e.pause(at); }; };
    const auto resume = [](Instant at) { return [at](TimeEntry& e) { e.resume(at); }; };
    const auto stop = [](Instant at) { return [at](TimeEntry& e) { e.stop(at); }; };
    const Case cases[] = {
        {"pause a ticking session",
         homepageSession({.startedAt = kNewYear}),
         pause(kNewYear + 10),
         {},
         kNewYear + 10,
         0},
        {"pause before the start is kept as given",
         homepageSession({.startedAt = kNewYear}),
         pause(kNewYear - 10),
         {},
         kNewYear - 10,
         0},
        {"pause a paused session",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 5}),
         pause(kNewYear + 10),
         {},
         kNewYear + 5,
         0},
        {"pause a closed session",
         homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 20}),
         pause(kNewYear + 10),
         kNewYear + 20,
         {},
         0},
        {"resume adds the pause",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 10, .pausedSeconds = 5}),
         resume(kNewYear + 40),
         {},
         {},
         35},
        {"resume before the pause adds 0",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 10, .pausedSeconds = 5}),
         resume(kNewYear),
         {},
         {},
         5},
        {"resume without a pause",
         homepageSession({.startedAt = kNewYear, .pausedSeconds = 5}),
         resume(kNewYear + 40),
         {},
         {},
         5},
        {"resume a closed session with a pause mark",
         homepageSession(
             {.startedAt = kNewYear, .endedAt = kNewYear + 50, .pausedAt = kNewYear + 10}),
         resume(kNewYear + 30),
         kNewYear + 50,
         {},
         20},
        {"stop a ticking session",
         homepageSession({.startedAt = kNewYear}),
         stop(kNewYear + 70),
         kNewYear + 70,
         {},
         0},
        {"stop before the start ends at the start",
         homepageSession({.startedAt = kNewYear}),
         stop(kNewYear - 70),
         kNewYear,
         {},
         0},
        {"stop a paused session ends at the pause",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear + 30, .pausedSeconds = 7}),
         stop(kNewYear + 99),
         kNewYear + 30,
         {},
         7},
        {"stop a session paused before its start",
         homepageSession({.startedAt = kNewYear, .pausedAt = kNewYear - 30}),
         stop(kNewYear + 99),
         kNewYear,
         {},
         0},
        {"stop a closed session",
         homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 5}),
         stop(kNewYear + 99),
         kNewYear + 5,
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimeEntry e = c.before;
        c.act(e);
        EXPECT_EQ(e.endedAt, c.endedAt);
        EXPECT_EQ(e.pausedAt, c.pausedAt);
        EXPECT_EQ(e.pausedSeconds, c.pausedSeconds);
        EXPECT_EQ(e.updatedAt, c.before.updatedAt);
        EXPECT_EQ(e.startedAt, c.before.startedAt);
    }
}

TEST(TimeEntry, tooShortToKeepIsAClosedSessionStrictlyUnderAMinute) {
    ScopedClock clock(kNewYear + 10'000);
    EXPECT_FALSE(
        homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 60}).isTooShortToKeep());
    EXPECT_TRUE(
        homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 59.9}).isTooShortToKeep());
    EXPECT_FALSE(homepageSession({.startedAt = kNewYear}).isTooShortToKeep());
    EXPECT_FALSE(
        homepageSession({.startedAt = kNewYear + 9'990}).isTooShortToKeep()); // open, 10 s old
    TimeEntry stoppedEarly = homepageSession({.startedAt = kNewYear});
    stoppedEarly.stop(kNewYear - 1);
    EXPECT_TRUE(stoppedEarly.isTooShortToKeep());
}

TEST(TimeEntry, makeInternalBuildsAnOpenSessionWithoutProject) {
    ScopedClock clock(kNewYear + 5);
    const TimeEntry e = TimeEntry::makeInternal(QStringLiteral("  Admin work "),
                                                QStringLiteral("Laptop"), kNewYear);
    EXPECT_EQ(e.id.size(), 36);
    EXPECT_EQ(e.id, e.id.toUpper());
    EXPECT_NE(e.id, TimeEntry::makeInternal({}, {}, kNewYear).id);
    EXPECT_TRUE(e.isTicking());
    EXPECT_THAT(e, test::isSession({.id = e.id,
                                    .machineName = QStringLiteral("Laptop"),
                                    .startedAt = kNewYear,
                                    .endedAt = std::nullopt,
                                    .pausedAt = std::nullopt,
                                    .pausedSeconds = 0,
                                    .projectSerial = QString(),
                                    .projectName = QStringLiteral("  Admin work "),
                                    .isInternal = true,
                                    .clientName = QString(),
                                    .note = QString(),
                                    .task = QString(),
                                    .uploadedAt = std::nullopt,
                                    .createdAt = kNewYear + 5,
                                    .updatedAt = kNewYear + 5,
                                    .deletedAt = std::nullopt}));
}

TEST(TimeEntry, projectAndMovedCarryTheProjectFields) {
    TimeEntry internal;
    {
        ScopedClock clock(kNewYear + 777);
        EXPECT_EQ(homepageSession({.startedAt = kNewYear}).project(kNewYear + 777),
                  (Project{.serial = QStringLiteral("P26001"),
                           .name = QStringLiteral("Website"),
                           .clientName = QStringLiteral("Acme"),
                           .isActive = true,
                           .updatedAt = kNewYear + 777,
                           .createdAt = kNewYear + 777}));
        internal = TimeEntry::makeInternal(QStringLiteral("Admin"), QStringLiteral("m"), kNewYear);
        internal.note = QStringLiteral("kept");
    }
    const Project target{.serial = QStringLiteral("P26009"),
                         .name = QStringLiteral("Shop"),
                         .clientName = QString(),
                         .isActive = false,
                         .updatedAt = 1,
                         .createdAt = 2};
    ScopedClock later(kNewYear + 900);
    const TimeEntry moved = internal.moved(target);
    TimeEntry expected = internal; // nothing else changes
    expected.projectSerial = QStringLiteral("P26009");
    expected.projectName = QStringLiteral("Shop");
    expected.clientName = QString();
    expected.isInternal = false;
    expected.updatedAt = kNewYear + 900;
    EXPECT_THAT(moved, test::isSession(expected));
}

TEST(TimeEntry, projectSerialForDisplayShowsTheNameWhenThereIsNoNumber) {
    struct Case {
        const char* serial;
        bool internal;
        const char* expected;
    };
    const Case cases[] = {
        {"P26001", false, "P26001"},
        {"LOCAL:6F9619FF-8B86-D011-B42D-00C04FC964FF", false, "Website"},
        {"", false, "Website"},
        {"", true, "Website"},
        {"local:abc", false, "local:abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        TimeEntry e = homepageSession({.startedAt = kNewYear});
        e.projectSerial = QString::fromUtf8(c.serial);
        e.isInternal = c.internal;
        EXPECT_EQ(e.projectSerialForDisplay(), QString::fromUtf8(c.expected));
    }
}

TEST(TimeEntry, matchesNumberClientNameNoteAndComputerButNotTheTask) {
    struct Case {
        const char* query;
        bool expected;
    };
    const Case cases[] = {
        {"", true},         {" \n\t", true},    {"p26", true},         {"ACME", true},
        {"websi", true},    {"HOMEPAGE", true}, {"studio imac", true}, {"design", false},
        {"nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(homepageSession({.startedAt = kNewYear}).matches(QString::fromUtf8(c.query)),
                  c.expected);
    }

    TimeEntry accented = homepageSession({.startedAt = kNewYear});
    accented.clientName = QStringLiteral("CAFÉ Noir");
    EXPECT_TRUE(accented.matches(QStringLiteral("cafe")));

    TimeEntry unnumbered = homepageSession({.startedAt = kNewYear});
    unnumbered.projectSerial = QStringLiteral("LOCAL:ABC");
    EXPECT_FALSE(unnumbered.matches(QStringLiteral("local")));
    EXPECT_TRUE(unnumbered.matches(Search::Needle(QStringLiteral("web"))));
}

TEST(TimeEntry, equalityAndHashCoverEveryField) {
    const TimeEntry base = homepageSession({.startedAt = kNewYear, .endedAt = kNewYear + 60});
    const std::function<void(TimeEntry&)> changes[] = {
        [](TimeEntry& e) { e.id = QStringLiteral("X"); },
        [](TimeEntry& e) { e.machineName += u'x'; },
        [](TimeEntry& e) { e.startedAt += 1; },
        [](TimeEntry& e) { e.endedAt.reset(); },
        [](TimeEntry& e) { e.pausedAt = 1; },
        [](TimeEntry& e) { e.pausedSeconds = 1; },
        [](TimeEntry& e) { e.projectSerial += u'x'; },
        [](TimeEntry& e) { e.projectName += u'x'; },
        [](TimeEntry& e) { e.isInternal = true; },
        [](TimeEntry& e) { e.clientName += u'x'; },
        [](TimeEntry& e) { e.note += u'x'; },
        [](TimeEntry& e) { e.task += u'x'; },
        [](TimeEntry& e) { e.uploadedAt = 1; },
        [](TimeEntry& e) { e.createdAt += 1; },
        [](TimeEntry& e) { e.updatedAt += 1; },
        [](TimeEntry& e) { e.deletedAt = 1; },
    };
    int field = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(field++);
        TimeEntry other = base;
        change(other);
        EXPECT_NE(other, base);
        EXPECT_NE(qHash(other), qHash(base));
    }
    EXPECT_EQ(qHash(TimeEntry(base)), qHash(base));
}

TEST(TimeEntryJson, openSessionLeavesOutAbsentTimesAndReadsBack) {
    TimeEntry open = homepageSession({.startedAt = kNewYear + 0.5});
    const QByteArray json = test::compact(open.toJson(DateCoding::iso8601));
    EXPECT_FALSE(json.contains("endedAt"));
    EXPECT_FALSE(json.contains("pausedAt"));
    EXPECT_FALSE(json.contains("uploadedAt"));
    EXPECT_FALSE(json.contains("deletedAt"));
    EXPECT_TRUE(json.contains(R"("startedAt":"2026-01-01T00:00:00Z")"));

    const TimeEntry read =
        TimeEntry::fromJson(test::objectOf(open.toJson(DateCoding::iso8601)), DateCoding::iso8601);
    EXPECT_FALSE(read.endedAt.has_value());
    open.startedAt = open.createdAt = open.updatedAt = kNewYear; // whole seconds in ISO text
    EXPECT_EQ(read, open);
}

TEST(TimeEntryJson, everyFieldSurvivesBothDateCodings) {
    TimeEntry full = homepageSession({.startedAt = kNewYear,
                                      .endedAt = kNewYear + 3600.25,
                                      .pausedAt = kNewYear + 100,
                                      .pausedSeconds = 12.5});
    full.uploadedAt = kNewYear + 4000;
    full.deletedAt = kDistantPast;
    full.isInternal = true;
    const TimeEntry read = TimeEntry::fromJson(
        test::objectOf(full.toJson(DateCoding::secondsSince2001)), DateCoding::secondsSince2001);
    EXPECT_EQ(read, full);
    EXPECT_EQ(test::objectOf(full.toJson(DateCoding::secondsSince2001))
                  .value(QStringLiteral("startedAt"))
                  .toDouble(),
              kNewYear - kSecondsFrom1970To2001);
}

TEST(TimeEntryJson, readsTheIdInEitherCaseAndIgnoresUnknownKeys) {
    const char* json = R"({"id":"6f9619ff-8b86-d011-b42d-00c04fc964ff","machineName":"m",
        "startedAt":"2026-01-01T00:00:00Z","endedAt":null,"pausedSeconds":0,"projectSerial":"",
        "projectName":"Admin","isInternal":true,"clientName":"","note":"","task":"",
        "createdAt":"2026-01-01T00:00:00Z","updatedAt":"2026-01-01T00:00:00Z","extra":[1,2]})";
    const TimeEntry e = TimeEntry::fromJson(test::objectOf(json), DateCoding::iso8601);
    EXPECT_EQ(e.id, QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_FALSE(e.endedAt.has_value());
    EXPECT_EQ(e.startedAt, kNewYear);
}

TEST(TimeEntryJson, missingRequiredKeyOrWrongTypeFails) {
    const QJsonObject good =
        test::objectOf(homepageSession({.startedAt = kNewYear}).toJson(DateCoding::iso8601));
    ASSERT_NO_THROW(TimeEntry::fromJson(good, DateCoding::iso8601));
    for (const char* key :
         {"id", "machineName", "startedAt", "pausedSeconds", "projectSerial", "projectName",
          "isInternal", "clientName", "note", "task", "createdAt", "updatedAt"}) {
        SCOPED_TRACE(key);
        QJsonObject missing = good;
        missing.remove(QLatin1StringView(key));
        EXPECT_THROW(TimeEntry::fromJson(missing, DateCoding::iso8601), DecodingError);
    }
    struct Wrong {
        const char* key;
        QJsonValue value;
    };
    const Wrong wrongs[] = {
        {"id", QStringLiteral("not-a-uuid")},
        {"isInternal", QStringLiteral("true")},
        {"pausedSeconds", QStringLiteral("0")},
        {"endedAt", 12345}, // a number where ISO text is expected
        {"startedAt", QStringLiteral("yesterday")},
        {"note", 3},
    };
    for (const Wrong& w : wrongs) {
        SCOPED_TRACE(w.key);
        QJsonObject bad = good;
        bad.insert(QLatin1StringView(w.key), w.value);
        EXPECT_THROW(TimeEntry::fromJson(bad, DateCoding::iso8601), DecodingError);
    }
    QJsonObject isoInNumberFile = good;
    EXPECT_THROW(TimeEntry::fromJson(isoInNumberFile, DateCoding::secondsSince2001), DecodingError);
}

TEST(TimeEntry, currentMachineNameIsNeverEmpty) {
    EXPECT_FALSE(TimeEntry::currentMachineName().isEmpty());
}

} // namespace
} // namespace vok

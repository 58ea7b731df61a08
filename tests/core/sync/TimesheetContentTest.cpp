/*
 * Checks that a timesheet file can be read back and compared with the sessions in the books. One
 * side goes through CSV text and TimesheetContent::read, the other is built straight from a
 * Timesheet for the same week, and differences() counts the sessions that don't match. A table of
 * single changes comes first, then random sheets whose expected count is tallied while they are
 * built.
 */
#include "common/Records.h"
#include "common/StudioTestSupport.h"

#include "sync/TimesheetContent.h"

#include <gtest/gtest.h>

#include <random>

using namespace vok;
using namespace vok::studiotest;
using vok::test::session;
using vok::test::uuid;

namespace {

TimesheetPeriod contentWeek() {
    return TimesheetPeriod(TimesheetPeriod::Kind::week, studiotest::at(amsterdam(), 2025, 3, 5),
                           isoIn(amsterdam()));
}

// The same n gives the same id, which is how a changed session is told from a new one. The date is
// fixed at 5 March 2025, inside contentWeek().
TimeEntry contentSession(int n, int hour, const QString& note = {}) {
    const QTimeZone zone = amsterdam();
    return session({.id = uuid(n),
                    .startedAt = studiotest::at(zone, 2025, 3, 5, hour),
                    .endedAt = studiotest::at(zone, 2025, 3, 5, hour, 45),
                    .note = note});
}

// A sheet file as it was sheetFileText: the person's name, the zone of its wall times and the
// hand-in marks of its rows are the writer's.
QString sheetFileText(const QList<TimeEntry>& entries,
                      const QString& person = QStringLiteral("Sam"),
                      const QTimeZone& zone = amsterdam()) {
    return Timesheet(contentWeek(), person, entries).csv(zone);
}

// Gives -1 for a file that can't be read, which no expected count equals. The books side has no
// person name, since names aren't compared.
int differingFromBooks(const QString& file, const QList<TimeEntry>& books) {
    const std::optional<TimesheetContent> content = TimesheetContent::read(file, contentWeek());
    EXPECT_TRUE(content);
    return content ? content->differences(TimesheetContent(Timesheet(contentWeek(), {}, books)))
                   : -1;
}

} // namespace

TEST(TimesheetContent, CountsTheSessionsWhoseRowsDifferFromTheBooks) {
    const TimeEntry a = contentSession(1, 9);
    const TimeEntry b = contentSession(2, 11);
    const TimeEntry c = contentSession(3, 14, QStringLiteral("drawings, \"final\"\nround"));
    TimeEntry handedIn = a;
    handedIn.uploadedAt = a.startedAt + 7200;
    TimeEntry renoted = c;
    renoted.note = QStringLiteral("drawings");
    TimeEntry later = b;
    later.startedAt += 60;
    TimeEntry longer = b;
    longer.endedAt = *longer.endedAt + 1;
    TimeEntry decomposed = a;
    // An e with a combining accent here and the single accented letter below are the same text in
    // two Unicode forms, so they must not count as a change.
    decomposed.note = QStringLiteral("Cafe\u0301");
    TimeEntry composed = a;
    composed.note = QStringLiteral("Caf\u00e9");
    TimeEntry otherProject = a;
    otherProject.projectSerial = QStringLiteral("P-2");

    struct Case {
        const char* name;
        QString file;
        QList<TimeEntry> books;
        int expected;
    };
    // A session missing on either side counts once, and a changed one also counts once, not as one
    // gone and one come. Swapping b for c therefore gives 2, while moving the start of b gives 1.
    // Copies count too: a listed twice against a once gives 1.
    const Case cases[] = {
        {"the same sessions", sheetFileText({a, b, c}), {c, a, b}, 0},
        {"only the hand-in marks differ", sheetFileText({a}), {handedIn}, 0},
        {"another person's name and zone",
         sheetFileText({a, b}, QStringLiteral("Samuel"), QTimeZone::utc()),
         {a, b},
         0},
        {"a session left", sheetFileText({a, b, c}), {a, c}, 1},
        {"every session left", sheetFileText({a, b}), {}, 2},
        {"a session came", sheetFileText({a}), {a, b}, 1},
        {"a note changed", sheetFileText({a, c}), {a, renoted}, 1},
        {"a start moved", sheetFileText({a, b}), {a, later}, 1},
        {"an end moved by a second", sheetFileText({b}), {longer}, 1},
        {"another project", sheetFileText({a}), {otherProject}, 1},
        {"one left and one came", sheetFileText({a, b}), {a, c}, 2},
        {"a note in another normal form", sheetFileText({decomposed}), {composed}, 0},
        {"a session listed twice", sheetFileText({a, a}), {a}, 1},
        {"an empty sheet", sheetFileText({}), {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(differingFromBooks(c.file, c.books), c.expected);
    }
    // Text without a sheet's columns gives nullopt, which keeps it apart from a readable sheet
    // without sessions, checked last.
    EXPECT_EQ(TimesheetContent::read(QStringLiteral("who,hours\nSam,1.00\n"), contentWeek()),
              std::nullopt);
    EXPECT_EQ(TimesheetContent::read(QString(), contentWeek()), std::nullopt);
    EXPECT_TRUE(TimesheetContent::read(sheetFileText({}), contentWeek())->isEmpty());
}

// Any sheet read back from its file is the sheet, and two sheets differ by exactly the
// sessions whose rows differ, whatever the texts hold.
TEST(TimesheetContent, AnySheetReadBackFromItsFileComparesSessionForSession) {
    // The fixed seed repeats the same numbers on every run, so a failing round can be found again.
    std::mt19937 random(20250305);
    const QStringList texts = {QString(),
                               QStringLiteral("plain"),
                               QStringLiteral("comma, inside"),
                               QStringLiteral("\"quoted\""),
                               QStringLiteral("two\nlines"),
                               QStringLiteral("=SUM(A1)"),
                               QStringLiteral("Cafe\u0301"),
                               QStringLiteral("carriage\r\nreturn")};
    const auto pick = [&](const QStringList& from) {
        return from[qsizetype(random() % size_t(from.size()))];
    };
    const auto randomSession = [&](int n) {
        // Starts run from 8:00 to 17:00 and sessions last 45 minutes, so none leaves the week.
        TimeEntry entry = contentSession(n, 8 + int(random() % 10), pick(texts));
        entry.task = pick(texts);
        entry.clientName = pick(texts);
        entry.pausedSeconds = double(random() % 3) * 60;
        entry.isInternal = random() % 4 == 0;
        if (random() % 2)
            entry.uploadedAt = entry.startedAt;
        return entry;
    };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QList<TimeEntry> file;
        for (int n = 0; n < int(random() % 6); ++n)
            file << randomSession(n);
        QList<TimeEntry> books;
        int expected = 0;
        for (const TimeEntry& entry : file) {
            switch (random() % 4) {
            case 0: // left the period
                ++expected;
                break;
            case 1: { // corrected
                // Appending to the note changes it whatever text was picked, so this adds exactly
                // one.
                TimeEntry changed = entry;
                changed.note += QStringLiteral("!");
                books << changed;
                ++expected;
                break;
            }
            default: // as it was, perhaps handed in since
                // A new hand-in time alone leaves the row equal, so expected stays as it is.
                books << entry;
                books.last().uploadedAt = entry.startedAt + 60;
            }
        }
        // Ids from 100 on can't clash with the file's, which stay below 5, so each of these adds
        // one.
        for (int n = 0; n < int(random() % 3); ++n, ++expected)
            books << randomSession(100 + n);
        std::shuffle(books.begin(), books.end(), random);

        const QString text =
            sheetFileText(file, pick(texts), random() % 2 ? amsterdam() : QTimeZone::utc());
        const std::optional<TimesheetContent> read = TimesheetContent::read(text, contentWeek());
        ASSERT_TRUE(read);
        // The round trip loses nothing that is compared, although the file's person and zone were
        // picked at random.
        EXPECT_EQ(*read, TimesheetContent(Timesheet(contentWeek(), {}, file)));
        EXPECT_EQ(read->differences(TimesheetContent(Timesheet(contentWeek(), {}, books))),
                  expected);
    }
}

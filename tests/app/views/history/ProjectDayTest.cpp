/*
 * Checks how a day's or week's time entries are gathered into per-project groups, and which id and
 * card texts those groups give. Small builders make closed, internal or open sessions on one fixed
 * date, and groupByProject turns them into groups using a clock reading and a project lookup. The
 * clock matters just for sessions without an end, while the lookup decides whether project details
 * come from the known list or from the session itself. The card text cases skip the grouping and
 * build their groups by hand, so that total and session count can be set separately.
 */
#include "model/ModelHarness.h"

#include "app/views/history/ProjectDay.h"

#include <gmock/gmock.h>

namespace vok::testing {
namespace {

using ::testing::ElementsAre;

// The date is fixed because the id test compares against the exact timestamp of this day's
// midnight.
Instant today(int hour, int minute = 0) {
    return localTime(2026, 3, 4, hour, minute);
}

// Instants count in seconds, hence minutes * 60. The derived names differ from those of kListedA,
// so a test can tell whether details came from the lookup or from the entry.
TimeEntry work(const QString& serial, Instant start, double minutes) {
    TimeEntry entry = sessionAt(start, start + minutes * 60);
    entry.projectSerial = serial;
    entry.projectName = QStringLiteral("Name of ") + serial;
    entry.clientName = QStringLiteral("Client of ") + serial;
    return entry;
}

// Has an empty serial, so the description in projectName is what identifies it. The client is
// cleared because work() would leave "Client of " there.
TimeEntry internal(const QString& description, Instant start, double minutes) {
    TimeEntry entry = work({}, start, minutes);
    entry.isInternal = true;
    entry.projectName = description;
    entry.clientName.clear();
    return entry;
}

const Project kListedA{.serial = QStringLiteral("A"),
                       .name = QStringLiteral("Listed A"),
                       .clientName = QStringLiteral("Harbour")};

// Stands in for the project list: any serial but A is unknown and yields nullopt.
std::optional<Project> onlyA(const QString& serial) {
    if (serial == kListedA.serial)
        return kListedA;
    return std::nullopt;
}

QStringList serials(const QList<ProjectDay>& groups) {
    QStringList result;
    // Internal groups have no serial to show, so their name is used. Reading it needs at least one
    // entry in the group.
    for (const ProjectDay& group : groups)
        result.append(group.isInternal() ? group.entries.first().projectName
                                         : group.project.serial);
    return result;
}

TEST(ProjectDay, LargestTotalFirstWithSessionsInTheOrderGiven) {
    const TimeEntry a1 = work("A", today(8), 20), a2 = work("A", today(9), 20),
                    a3 = work("A", today(13), 20), b = work("B", today(10), 120);
    // A's third session comes after B's, so grouping must join sessions that are not adjacent. A
    // totals 3 x 20 min = 3600 s against B's 7200 s, which puts B first although A was met first.
    const QList<ProjectDay> groups = groupByProject({a1, a2, b, a3}, today(18), onlyA);
    // Asserted rather than expected, since the indexing below needs both groups to exist.
    ASSERT_THAT(serials(groups), ElementsAre("B", "A"));
    EXPECT_EQ(groups[0].total, 7200);
    EXPECT_EQ(groups[1].total, 3600);
    EXPECT_THAT(groups[1].entries, ElementsAre(a1, a2, a3));
}

// Both inputs tie at 60 minutes per project; in the second, B gets there with 30 + 30. Sorting by
// total must therefore be stable with respect to first appearance.
TEST(ProjectDay, EqualTotalsKeepTheOrderFirstMet) {
    // Oldest first (the day scope): A began earlier, so A leads.
    EXPECT_THAT(serials(groupByProject({work("A", today(8), 60), work("B", today(9), 60)},
                                       today(18), onlyA)),
                ElementsAre("A", "B"));
    // Newest first (the week list): B's latest session is later, so B leads.
    EXPECT_THAT(serials(groupByProject(
                    {work("B", today(15), 30), work("A", today(14), 60), work("B", today(9), 30)},
                    today(18), onlyA)),
                ElementsAre("B", "A"));
    EXPECT_TRUE(groupByProject({}, today(18), onlyA).isEmpty());
}

TEST(ProjectDay, EveryInternalSessionIsACardOfItsOwn) {
    // Both sessions share the empty serial and the same description, so keying on either would
    // merge them. Their ids come from the entries instead of from day and serial.
    const TimeEntry first = internal(QStringLiteral("Admin"), today(8), 30);
    const TimeEntry second = internal(QStringLiteral("Admin"), today(11), 30);
    const QList<ProjectDay> groups = groupByProject({first, second}, today(18), onlyA);
    ASSERT_EQ(groups.size(), 2);
    const Calendar calendar = Calendar::current();
    EXPECT_EQ(groups[0].id(calendar), first.id);
    EXPECT_EQ(groups[1].id(calendar), second.id);
    EXPECT_EQ(groups[0].project.name, QStringLiteral("Admin"));
    EXPECT_TRUE(groups[0].isInternal());
}

TEST(ProjectDay, ListedProjectsWinAndOthersAreMadeFromTheSession) {
    // The entry for A says "Name of A", yet the group must carry the listed project. ARCHIVED is
    // not found, so its project is filled from the entry and counts as active.
    const QList<ProjectDay> groups = groupByProject(
        {work("A", today(8), 60), work("ARCHIVED", today(10), 30)}, today(18), onlyA);
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].project, kListedA);
    EXPECT_EQ(groups[1].project.serial, QStringLiteral("ARCHIVED"));
    EXPECT_EQ(groups[1].project.name, QStringLiteral("Name of ARCHIVED"));
    EXPECT_EQ(groups[1].project.clientName, QStringLiteral("Client of ARCHIVED"));
    EXPECT_TRUE(groups[1].project.isActive);
}

TEST(ProjectDay, AnOpenSessionCountsUpToTheClockAndMakesTheGroupLive) {
    // Zero minutes puts the end at the start; resetting it leaves the session open. With the clock
    // at 9:45 it counts 45 x 60 = 2700 s.
    TimeEntry running = work("A", today(9), 0);
    running.endedAt.reset();
    const QList<ProjectDay> later = groupByProject({running}, today(9, 45), onlyA);
    EXPECT_EQ(later.first().total, 45 * 60);
    EXPECT_TRUE(later.first().isLive());
    EXPECT_FALSE(groupByProject({work("A", today(9), 5)}, today(18), onlyA).first().isLive());
}

TEST(ProjectDay, IdNamesTheDayAndTheProject) {
    const Calendar calendar = Calendar::current();
    const ProjectDay group = groupByProject({work("P7", today(15), 30)}, today(18), onlyA).first();
    // Midnight of 4 March 2026 in Amsterdam.
    EXPECT_EQ(group.id(calendar), QStringLiteral("1772578800.0-P7"));
    // With no entries there is no day to name, so the id falls back to the bare serial.
    EXPECT_EQ(ProjectDay{.project = kListedA}.id(calendar), QStringLiteral("A"));
}

TEST(ProjectDay, CardTexts) {
    const auto group = [](Project project, qsizetype sessions, bool isInternal = false) {
        // The total is fixed at 5400 s whatever the number of sessions.
        ProjectDay day{.project = std::move(project), .total = 5400};
        for (qsizetype i = 0; i < sessions; ++i) {
            TimeEntry entry = work(day.project.serial, today(8 + int(i)), 30);
            // Internal status is set on the entries, as the group is given no flag of its own.
            entry.isInternal = isInternal;
            day.entries.append(entry);
        }
        return day;
    };
    // The project braces fill serial, name and client in that order. The project name is shown
    // separately just when a distinct client takes the headline, and delete titles use the serial
    // unless it is empty or starts with LOCAL:, where the name replaces it.
    const struct {
        const char* what;
        ProjectDay day;
        const char* headline;
        bool showsName;
        const char* deleteTitle;
    } cases[] = {
        {"client and project", group({"P1", "Facade", "Harbour"}, 1), "Harbour", true,
         "Delete 1 session on P1?"},
        {"no client", group({"P1", "Facade", ""}, 2), "Facade", false, "Delete 2 sessions on P1?"},
        {"client named as the project", group({"P1", "Facade", "Facade"}, 2), "Facade", false,
         "Delete 2 sessions on P1?"},
        {"internal time", group({"", "Admin", "Studio"}, 1, true), "Studio", false,
         "Delete 1 session on Admin?"},
        {"waiting for its number", group({"LOCAL:9", "Kiosk", ""}, 3), "Kiosk", false,
         "Delete 3 sessions on Kiosk?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.day.headline(), QString::fromUtf8(c.headline)) << c.what;
        EXPECT_EQ(c.day.showsProjectName(), c.showsName) << c.what;
        EXPECT_EQ(c.day.deleteTitle(), QString::fromUtf8(c.deleteTitle)) << c.what;
    }
    // This group holds one 30-minute session but a total of 5400 s, so 1h 30m shows that the
    // message reads the total and does not add up entries.
    EXPECT_EQ(cases[0].day.deleteMessage(),
              QStringLiteral("1h 30m will be removed from this day. This cannot be undone."));
}

} // namespace
} // namespace vok::testing

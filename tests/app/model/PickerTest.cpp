/*
 * Checks the project picker: what it lists for a query, which project the arrows and the first
 * match arm, and what starting the armed work then books. The tests fill a model's store, have the
 * tracker read it again where they wrote to the store directly, and then filter or arm and
 * compare. Time comes from a clock that the tests move by hand, so starts, midnights and running
 * times fall on exact seconds.
 */
#include "Fixtures.h"
#include "ModelHarness.h"

#include "support/Calendar.h"

#include <gmock/gmock.h>

#include <map>

using namespace vok;
using namespace vok::testing;

namespace {

// "P01" "Project 01" ... in the store's order (by name, no clients).
QList<Project> numberedProjects(int count) {
    QList<Project> projects;
    for (int i = 1; i <= count; ++i) {
        // Padded to two digits so that the order by name is also the order by number: unpadded,
        // "Project 10" would sort before "Project 2". It also keeps "Project 1" from matching
        // "Project 01".
        const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        projects.append(Project{.serial = QStringLiteral("P") + n,
                                .name = QStringLiteral("Project ") + n,
                                .updatedAt = kWednesdayMorning,
                                .createdAt = kWednesdayMorning});
    }
    return projects;
}

QStringList serials(const QList<Project>& projects) {
    QStringList result;
    for (const Project& project : projects)
        result.append(project.serial);
    return result;
}

std::optional<QString> armedSerial(const AppModel& model) {
    return model.armedProject() ? std::optional<QString>(model.armedProject()->serial)
                                : std::nullopt;
}

class PickerTest : public ModelTest {
protected:
    // Dereferences the lookup unchecked, so the serial must be one the model has already read.
    Project numbered(const QString& serial) const { return *model->project(serial); }
};

enum class Key { none, down, up, firstMatch };

struct PickerCase {
    const char* what;
    int projects;
    QString filter;
    std::optional<QString> armedBefore;
    Key key;
    // Not looked at for Key::none, where the armed project is expected to stay as armedBefore.
    std::optional<QString> armedAfter;
    qsizetype listed;
    bool showsRecent;
};

TEST_F(PickerTest, FiltersArmsAndWrapsOverASmallProjectList) {
    const std::optional<QString> none;
    const QString p = QStringLiteral("P%1");
    // P(3) gives "P03", the form numberedProjects() uses.
    const auto P = [&](int n) { return std::optional<QString>(p.arg(n, 2, 10, QLatin1Char('0'))); };
    // Of 12 projects the query "Project 1" matches P10, P11 and P12, so P10 is the first match and
    // P12 the last. Without a query the arrows wrap over the ten listed, not over all twelve: Up
    // from P01 lands on P10. The cut to ten belongs to the list without a query, which is why the
    // line break, being a query, lists all 12.
    const QList<PickerCase> cases = {
        {"no query, 12 projects: the first 10 and the recent caption",
         12,
         {},
         none,
         Key::none,
         none,
         10,
         true},
        {"no query, 10 projects: all of them, no caption",
         10,
         {},
         none,
         Key::none,
         none,
         10,
         false},
        {"blanks only are no query", 12, QStringLiteral(" \t "), none, Key::none, none, 10, true},
        {"a query lists its matches", 12, QStringLiteral(" project 1 "), none, Key::none, none, 3,
         false},
        {"a line break is a query, not a blank", 12, QStringLiteral("\n"), none, Key::none, none,
         12, false},
        {"Down with nothing armed arms the first", 12, {}, none, Key::down, P(1), 10, true},
        {"Up with nothing armed arms the last listed", 12, {}, none, Key::up, P(10), 10, true},
        {"Down moves on by one", 12, {}, P(3), Key::down, P(4), 10, true},
        {"Up moves back by one", 12, {}, P(3), Key::up, P(2), 10, true},
        {"Down on the last wraps to the first", 12, {}, P(10), Key::down, P(1), 10, true},
        {"Up on the first wraps to the last", 12, {}, P(1), Key::up, P(10), 10, true},
        {"Down with the armed one filtered out arms the first match", 12,
         QStringLiteral("Project 1"), P(3), Key::down, P(10), 3, false},
        {"Up with the armed one filtered out arms the last match", 12, QStringLiteral("Project 1"),
         P(3), Key::up, P(12), 3, false},
        {"Down wraps within the matches", 12, QStringLiteral("Project 1"), P(12), Key::down, P(10),
         3, false},
        {"Down over an empty list leaves the armed one", 12, QStringLiteral("zzz"), P(3), Key::down,
         P(3), 0, false},
        {"the first match is armed for a query", 12, QStringLiteral("Project 1"), P(3),
         Key::firstMatch, P(10), 3, false},
        {"no first match disarms", 12, QStringLiteral("zzz"), P(3), Key::firstMatch, none, 0,
         false},
        {"no query keeps the armed one at the first match key", 12, QStringLiteral("  "), P(3),
         Key::firstMatch, P(3), 10, true},
    };
    // One model per size of the list, set back to nothing armed before each case.
    std::map<int, std::pair<std::unique_ptr<Computer>, std::unique_ptr<AppModel>>> models;
    for (const PickerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // operator[] puts in an empty pair for a new size, so a null picker means the first case
        // of that size. In a pair the second member is destroyed first, so the model goes before
        // the computer that made it.
        auto& [machine, picker] = models[c.projects];
        if (!picker) {
            machine = std::make_unique<Computer>(time);
            picker = machine->makeModel();
            addProjects(*picker, numberedProjects(c.projects));
        }
        // Needed because arm() on the project already armed disarms it: two cases in a row
        // starting from P03 would otherwise cancel out.
        picker->setArmedProject(std::nullopt);
        picker->setArmedInternal(std::nullopt);
        picker->setProjectFilter(c.filter);
        // project() looks beyond the filtered list, so a case can arm P03 under a query that hides
        // it.
        if (c.armedBefore)
            picker->arm(*picker->project(*c.armedBefore));
        switch (c.key) {
        case Key::none:
            break;
        case Key::down:
            picker->moveArm(1);
            break;
        case Key::up:
            picker->moveArm(-1);
            break;
        case Key::firstMatch:
            picker->armFirstMatch();
            break;
        }
        EXPECT_EQ(armedSerial(*picker), c.key == Key::none ? c.armedBefore : c.armedAfter);
        EXPECT_EQ(picker->pickerProjects().size(), c.listed);
        EXPECT_EQ(picker->isShowingRecentProjects(), c.showsRecent);
        // Twelve projects are far from the limit of 200. Leaving out two under the recent caption
        // does not count as truncated.
        EXPECT_FALSE(picker->pickerIsTruncated());
    }
}

TEST_F(PickerTest, MatchesStopAtTwoHundredAndSaySo) {
    // 199 of "Alpha", 1 of "Alphabet", 50 of "Beta": every one is a "Job".
    QList<Project> projects;
    // The numbers sit on the limit: "job" matches all 250 by name, "alpha" exactly 200 by client
    // (199 and the one "Alphabet"), "beta" the last 50.
    for (int i = 1; i <= 250; ++i) {
        const QString client = i <= 199   ? QStringLiteral("Alpha")
                               : i == 200 ? QStringLiteral("Alphabet")
                                          : QStringLiteral("Beta");
        projects.append(Project{.serial = QStringLiteral("J%1").arg(i, 3, 10, QLatin1Char('0')),
                                .name = QStringLiteral("Job"),
                                .clientName = client});
    }
    addProjects(*model, projects);

    // The flag marks a list that has reached 200, so "alpha" sets it although no match is left
    // out. The empty query shows ten recent projects, and that cut leaves the flag unset.
    const struct {
        QString query;
        qsizetype listed;
        bool truncated;
    } cases[] = {
        {QStringLiteral("job"), 200, true},
        {QStringLiteral("alpha"), 200, true},
        {QStringLiteral("beta"), 50, false},
        {QString(), 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        model->setProjectFilter(c.query);
        EXPECT_EQ(model->pickerProjects().size(), c.listed);
        EXPECT_EQ(model->pickerIsTruncated(), c.truncated);
        EXPECT_EQ(model->isShowingRecentProjects(), c.query.isEmpty());
    }
}

TEST_F(PickerTest, NothingToListLeavesTheArrowsAndCaptionsQuiet) {
    // Has the tracker read the empty store, so that the lists below are empty after a real read.
    model->tracker()->reload();
    EXPECT_TRUE(model->pickerProjects().isEmpty());
    EXPECT_FALSE(model->isShowingRecentProjects());
    EXPECT_FALSE(model->pickerIsTruncated());
    // Both directions are tried because there is no first or last project to wrap to.
    model->moveArm(1);
    model->moveArm(-1);
    EXPECT_EQ(model->armedProject(), std::nullopt);
    EXPECT_FALSE(model->hasArmedWork());
}

TEST_F(PickerTest, RecentlyStartedProjectsComeFirstOnceEach) {
    addProjects(*model, numberedProjects(5));
    // Archived since its last session: the tracker no longer lists it.
    model->store()->addManualProject(
        Project{.serial = QStringLiteral("P09"), .name = QStringLiteral("Old"), .isActive = false});
    // By start time the sessions run P03, P09, P03, then the internal one, an hour apart. P03
    // leads because of its later session; ordered by its earlier one it would come after P09.
    const Instant yesterday = kWednesdayMorning - 86400;
    saveSession(*model, numbered(QStringLiteral("P03")), yesterday - 7200, 600);
    saveSession(*model,
                Project{.serial = QStringLiteral("P09"),
                        .name = QStringLiteral("Old job"),
                        .clientName = QStringLiteral("Gone")},
                yesterday - 3600, 600);
    saveSession(*model, numbered(QStringLiteral("P03")), yesterday, 600);
    // The newest session of all, but internal work, so it may not bring an entry of its own into
    // the list. It is saved first as a project session without a serial, then marked and saved
    // again.
    TimeEntry internal =
        saveSession(*model, Project{.name = QStringLiteral("Admin")}, yesterday + 3600, 600);
    internal.isInternal = true;
    model->store()->save(internal);
    model->tracker()->reload();

    const QList<Project> listed = model->pickerProjects();
    // The two recent ones come first, then the remaining projects by name, with P03 not repeated.
    EXPECT_EQ(serials(listed), QStringList({"P03", "P09", "P01", "P02", "P04", "P05"}));
    // Made from its last session, active and stamped now.
    EXPECT_EQ(listed[1], (Project{.serial = QStringLiteral("P09"),
                                  .name = QStringLiteral("Old job"),
                                  .clientName = QStringLiteral("Gone"),
                                  .isActive = true,
                                  .updatedAt = kWednesdayMorning,
                                  .createdAt = kWednesdayMorning}));
    EXPECT_EQ(listed[0], numbered(QStringLiteral("P03")));
    // Five projects, six listed: the recent list leaves nothing out.
    EXPECT_FALSE(model->isShowingRecentProjects());
}

TEST_F(PickerTest, TheRecentListIsCutAfterTenWithTheRecentlyStartedFirst) {
    addProjects(*model, numberedProjects(12));
    // The start times differ by one second, enough to put P12 before P11.
    for (int n : {11, 12}) // P12 is the newest
        saveSession(*model, numbered(QStringLiteral("P%1").arg(n)), kWednesdayMorning - 7200 + n,
                    60);
    model->tracker()->reload();
    // Two recent projects leave eight of the ten places, filled by name from P01 to P08. P09 and
    // P10 drop out, which is what the recent caption stands for.
    EXPECT_EQ(serials(model->pickerProjects()),
              QStringList({"P12", "P11", "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08"}));
    EXPECT_TRUE(model->isShowingRecentProjects());
}

TEST_F(PickerTest, ProjectsWaitingForANumberAreListedAndFoundByTheirPlaceholder) {
    // Created without a number: the serial it carries until then is made by Project::local(), so
    // the test reads it from the object instead of spelling it out.
    const Project local = Project::local(QStringLiteral("Sketches"), QString());
    addProjects(*model, {local});
    EXPECT_EQ(serials(model->pickerProjects()), QStringList({local.serial}));
    EXPECT_EQ(model->project(local.serial)->name, QStringLiteral("Sketches"));
    // Exact text only: no trimming, no case folding.
    EXPECT_EQ(model->project(local.serial.toLower()), std::nullopt);
    // The filter is more lenient than this lookup: " project 1 " finds "Project 10" despite its
    // outer blanks and small letters.
    EXPECT_EQ(model->project(local.serial + QLatin1Char(' ')), std::nullopt);
}

TEST_F(PickerTest, ArmingKeepsAtMostOneKindOfWork) {
    addProjects(*model, numberedProjects(3));
    const Project p1 = numbered(QStringLiteral("P01"));
    const Project p2 = numbered(QStringLiteral("P02"));

    // Surrounding blanks and line breaks are trimmed before the name is kept.
    model->armInternal(QStringLiteral("  Admin \n"));
    EXPECT_EQ(model->armedInternal(), QStringLiteral("Admin"));
    EXPECT_TRUE(model->hasArmedWork());

    // arm() and armInternal() each clear the other kind of work. This is one direction, the call
    // with "Admin" further down the other.
    model->arm(p1);
    EXPECT_EQ(model->armedProject(), p1);
    EXPECT_EQ(model->armedInternal(), std::nullopt);

    model->arm(p2);
    EXPECT_EQ(model->armedProject(), p2);
    // The armed one again disarms it.
    model->arm(p2);
    EXPECT_EQ(model->armedProject(), std::nullopt);
    EXPECT_FALSE(model->hasArmedWork());

    model->armInternal(QStringLiteral("Admin"));
    EXPECT_EQ(model->armedProject(), std::nullopt);
    // Blanks only change nothing.
    model->armInternal(QStringLiteral(" \n\t"));
    EXPECT_EQ(model->armedInternal(), QStringLiteral("Admin"));

    // The arrows arm a project beside armed internal work.
    model->moveArm(1);
    // No project was armed, so one step down takes the first listed. Unlike arm(), moveArm() and
    // armFirstMatch() leave the internal work in place.
    EXPECT_EQ(model->armedProject(), p1);
    EXPECT_EQ(model->armedInternal(), QStringLiteral("Admin"));
    model->setProjectFilter(QStringLiteral("Project 02"));
    model->armFirstMatch();
    EXPECT_EQ(model->armedProject(), p2);
    EXPECT_EQ(model->armedInternal(), QStringLiteral("Admin"));
}

TEST_F(PickerTest, SessionsTodayCountFromTheStartOfTheTrackersDay) {
    addProjects(*model, numberedProjects(1));
    const Project p1 = numbered(QStringLiteral("P01"));
    // Taken from the calendar, so the sessions below sit exactly on either side of local midnight,
    // whatever the time zone.
    const Instant dayStart = Calendar::current().startOfDay(kWednesdayMorning);
    saveSession(*model, p1, dayStart - 3600, 1800); // yesterday
    saveSession(*model, p1, dayStart, 1800);        // at midnight: today
    const TimeEntry deleted = saveSession(*model, p1, dayStart + 1800, 600);
    model->store()->deleteEntry(deleted.id);
    model->tracker()->reload();
    // Only the session at midnight counts: the start of the day belongs to the day, while
    // yesterday's and the deleted one are left out.
    EXPECT_EQ(model->sessionsToday(), 1);

    // A session begun late today counts until the tracker's clock passes midnight.
    const Instant lateEvening = Calendar::current().addingDays(dayStart, 1) - 600;
    time->advance(lateEvening - time->now());
    model->tracker()->start(p1, QString(), QString());
    EXPECT_EQ(model->sessionsToday(), 2);
    // Twenty minutes on it is ten past midnight. After the reload neither the morning's session
    // nor the one begun late counts, as both started on the day before.
    time->advance(1200);
    model->tracker()->reload();
    EXPECT_EQ(model->sessionsToday(), 0);
}

TEST_F(PickerTest, RunningTooLongIsStrictlyPastTheWarningHours) {
    addProjects(*model, numberedProjects(1));
    // Ten hours are 36000 seconds: exactly that is not too long, one second more is. Zero or
    // negative hours turn the warning off, however long the session. A pause does not silence it:
    // 11 hours tracked still warn.
    const struct {
        qint64 hours;
        double tracked;
        bool paused;
        bool tooLong;
    } cases[] = {
        {10, 36000, false, false},  {10, 36001, false, true}, {0, 100000, false, false},
        {-1, 100000, false, false}, {1, 3601, false, true},   {10, 11 * 3600, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 h, %2 s").arg(c.hours).arg(c.tracked).toStdString());
        model->settings()->setLongRunningWarningHours(c.hours);
        // From the next morning: a pause past midnight would first cut the day off.
        const Calendar calendar = Calendar::current();
        // Moves the clock to 6:00 on the next day. The paused case then runs from 6:00 to 17:00
        // and pauses until 18:00, clear of midnight.
        time->advance(calendar.addingDays(calendar.startOfDay(time->now()), 1) + 6 * 3600 -
                      time->now());
        model->tracker()->start(numbered(QStringLiteral("P01")), QString(), QString());
        time->advance(c.tracked);
        if (c.paused) {
            model->tracker()->pause(time->now());
            time->advance(3600);
        }
        model->tracker()->reload();
        EXPECT_EQ(model->runningTooLong(), c.tooLong);
        // Ends the session so that the next case starts from none, and so that the check after the
        // loop sees no session at all.
        model->tracker()->stop();
    }
    EXPECT_FALSE(model->runningTooLong()); // no session
}

TEST_F(PickerTest, TheArmedProjectFollowsItsProjectWhenTheListIsReadAgain) {
    using Change = std::function<QCoro::Task<>(AppModel&, const Project&)>;
    // Fills the name column of the disarmed rows, where it is not compared because nothing is
    // started.
    const QString none = QString();
    const struct {
        const char* what;
        Change change;
        // The armed project afterwards, and what Start then books; none: disarmed.
        std::optional<QString> serial;
        // Compared with the name booked on the started session, so it shows that Start uses the
        // project as it is after the change, not as it was when armed.
        QString name;
    } cases[] = {
        {"renamed",
         [](AppModel& m, const Project& p) {
             return m.updateProject(p, QStringLiteral("Harbour"), QString(), p.serial);
         },
         QStringLiteral("P02"), QStringLiteral("Harbour")},
        {"renumbered",
         [](AppModel& m, const Project& p) {
             // The blanks around the new number must be trimmed, since the serial expected below
             // is plain "P20".
             return m.updateProject(p, p.name, QString(), QStringLiteral(" P20 "));
         },
         QStringLiteral("P20"), QStringLiteral("Project 02")},
        {"renumbered onto a number already held",
         [](AppModel& m, const Project& p) {
             // P03 belongs to another project here. The armed project moves to that number and
             // keeps its own name, so Start books P03 as "Project 02".
             return m.updateProject(p, p.name, QString(), QStringLiteral("P03"));
         },
         QStringLiteral("P03"), QStringLiteral("Project 02")},
        {"archived", [](AppModel& m, const Project& p) { return m.setProjectActive(p, false); },
         std::nullopt, none},
        {"deleted", [](AppModel& m, const Project& p) { return m.deleteProject(p); }, std::nullopt,
         none},
        {"another project archived",
         [](AppModel& m, const Project&) {
             // Changes a project that is not armed: reading the list again must leave P02 armed.
             return m.setProjectActive(*m.project(QStringLiteral("P01")), false);
         },
         QStringLiteral("P02"), QStringLiteral("Project 02")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A computer and model of its own for each case, because the changes are lasting and would
        // alter the projects the next case starts from.
        Computer machine(time);
        std::unique_ptr<AppModel> picker = machine.makeModel();
        addProjects(*picker, numberedProjects(3));
        picker->arm(*picker->project(QStringLiteral("P02")));

        run(c.change(*picker, *picker->armedProject()));
        EXPECT_EQ(armedSerial(*picker), c.serial);
        if (c.serial) {
            // Compares the whole project, so an armed copy with the right serial but an outdated
            // name would fail.
            EXPECT_EQ(picker->armedProject(), picker->project(*c.serial));
        }

        // With nothing armed this must start no session, and the missing current entry then
        // matches the row's missing serial.
        run(picker->startArmedProject());
        const std::optional<TimeEntry>& current = picker->tracker()->current();
        EXPECT_EQ(current ? std::optional(current->projectSerial) : std::nullopt, c.serial);
        if (current && c.serial) {
            EXPECT_EQ(current->projectName, c.name);
        }
        // A number given up stays given up.
        if (c.serial != QStringLiteral("P02")) {
            // An empty serial also differs from "P02", so the archived and deleted rows are
            // checked here too. Only the rows that keep P02 skip it.
            EXPECT_THAT(serials(picker->pickerProjects()),
                        ::testing::Not(::testing::Contains(QStringLiteral("P02"))));
        }
    }
}

TEST_F(PickerTest, AProjectArmedFromAnOldSessionStaysArmedThroughOtherChanges) {
    addProjects(*model, numberedProjects(2));
    // Archived before it was armed: the picker offers it from its last session.
    const Project old{.serial = QStringLiteral("P09"), .name = QStringLiteral("Old")};
    saveSession(*model, old, kWednesdayMorning - 3600, 600);
    // Stored and then archived, so the store knows the project but the tracker does not list it.
    // That is the difference from the archived case above, where the project was still listed when
    // it was armed.
    model->store()->addManualProject(old);
    model->store()->setProjectActive(old.serial, false);
    model->tracker()->reload();
    // P09 has the only session, so it leads the list ahead of P01 and P02.
    ASSERT_EQ(serials(model->pickerProjects()).first(), old.serial);
    model->arm(model->pickerProjects().first());

    // Renames another project, which has the list read again. P09 is missing from the tracker's
    // projects then as it was before, and that absence must not be taken for a fresh archiving
    // that disarms it.
    run(model->updateProject(numbered(QStringLiteral("P01")), QStringLiteral("Harbour"), QString(),
                             QStringLiteral("P01")));
    EXPECT_EQ(armedSerial(*model), old.serial);
}

} // namespace

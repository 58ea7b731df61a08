/*
 * Tests the screen that lists deleted sessions, from its text helpers up to mouse, keyboard and
 * screen reader use. The first tests call the static functions of DeletedSettings with hand-made
 * entries and need no window. The others run on a fixture that saves and deletes sessions in the
 * model's store, opens the screen, and waits for background work before reading the widgets. Most
 * order-dependent checks rest on one rule: sessions are deleted oldest first, while the list shows
 * the latest deletion at the top. Actions taken on the screen are checked in the store as well as
 * in the rows.
 */
#include "../panel/PickerHarness.h"
#include "Settle.h"

#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/settings/DeletedSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace vok;
using namespace vok::testing;

namespace {

// Builds an entry in memory that never touches a store. It ends `seconds` after its start, 10
// minutes unless told otherwise, and std::nullopt leaves it without a deletion time.
TimeEntry deleted(const QString& name, Instant start, std::optional<Instant> deletedAt,
                  double seconds = 600) {
    TimeEntry entry = sessionAt(start, start + seconds, name);
    entry.deletedAt = deletedAt;
    return entry;
}

// What a group shows, cut down to what the tests compare. The defaulted equality takes the order
// of the names into account, so a wrong order within a day fails too.
struct GroupText {
    QString title;
    QStringList names;
    bool operator==(const GroupText&) const = default;
};

// Keeps the order of the groups and of the entries in them, so comparing the result also checks
// the sorting.
std::vector<GroupText> texts(const QList<DeletedSettings::Group>& groups) {
    std::vector<GroupText> result;
    for (const DeletedSettings::Group& group : groups) {
        QStringList names;
        for (const TimeEntry& entry : group.entries)
            names.append(entry.projectName);
        result.push_back({group.title, names});
    }
    return result;
}

TEST(DeletedGroups, SessionsGoUnderTheLocalDayTheyWereDeleted) {
    const Calendar calendar = Calendar::current();
    // Mid-afternoon on 4 March, so "today" began 15 hours ago. Entries deleted at 00:10 on the 4th
    // and at 23:59 on the 3rd are only 11 minutes apart, yet they must land in different groups.
    const Instant now = localTime(2026, 3, 4, 15);
    // In the store's order: most recently deleted first.
    const QList<TimeEntry> bin{
        deleted("just after midnight", localTime(2026, 3, 3, 22), localTime(2026, 3, 4, 0, 10)),
        deleted("started days ago", localTime(2026, 2, 27, 9), localTime(2026, 3, 3, 23, 59)),
        deleted("started yesterday", localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 10)),
        deleted("long ago", localTime(2026, 2, 1, 9), localTime(2026, 2, 2, 8)),
        // Not from the store's query, yet placed by its start.
        deleted("no deletion time", localTime(2026, 3, 4, 9), std::nullopt),
    };
    const auto groups = texts(DeletedSettings::groups(bin, now, calendar));
    ASSERT_EQ(groups.size(), 3u);
    // The entry without a deletion time counts as 4 March 09:00, its start. That is later than
    // 00:10, so it comes first in the group although it is last in the input.
    EXPECT_EQ(groups[0], (GroupText{"Deleted today", {"no deletion time", "just after midnight"}}));
    EXPECT_EQ(groups[1],
              (GroupText{"Deleted yesterday", {"started days ago", "started yesterday"}}));
    // Only the prefix and the year are checked, which keeps the test independent of how the rest
    // of the date is written.
    EXPECT_TRUE(groups[2].title.startsWith(QStringLiteral("Deleted on ")));
    EXPECT_TRUE(groups[2].title.contains(QStringLiteral("2026")));
    EXPECT_EQ(groups[2].names, QStringList({"long ago"}));
}

TEST(DeletedGroups, TextsOfTheRowsAndTheQuestion) {
    const Calendar calendar = Calendar::current();
    TimeEntry plain = deleted("Roof", kWednesdayMorning, kWednesdayMorning);
    TimeEntry full = plain;
    full.clientName = QStringLiteral("Acme");
    full.note = QStringLiteral(" sketches ");
    // With no client and no note the subtitle is the start text alone, without the project name or
    // a separator. That makes it usable below as the middle part of the full subtitle.
    const QString start = DeletedSettings::subtitle(plain, calendar);
    EXPECT_FALSE(start.contains(QStringLiteral("Roof")));
    EXPECT_FALSE(start.contains(QStringLiteral("·")));
    // Setting a client brings the project name into the subtitle, and the note is quoted with its
    // outer spaces kept.
    EXPECT_EQ(DeletedSettings::subtitle(full, calendar),
              QStringLiteral("Roof · %1 · “ sketches ”").arg(start));

    EXPECT_EQ(DeletedSettings::countPhrase(1), QStringLiteral("1 session"));
    EXPECT_EQ(DeletedSettings::countPhrase(150), QStringLiteral("150 sessions"));
    EXPECT_EQ(DeletedSettings::purgeTitle(1), QStringLiteral("Clear 1 deleted session?"));
    EXPECT_EQ(DeletedSettings::purgeTitle(2), QStringLiteral("Clear 2 deleted sessions?"));
    // The argument is in seconds: 30 of them do not fill a minute and are shown as "0m", not
    // rounded up.
    EXPECT_EQ(DeletedSettings::purgeMessage(30),
              QStringLiteral("0m of tracked time is thrown away for good. This is the only place "
                             "these sessions still exist."));
}

// Opens the screen on the fixture's model and gives the tests short ways to read and work it. Row
// numbers passed to the helpers count sessions from the top, across days, and leave out the day
// headings.
class DeletedSettingsTest : public PickerFixture {
protected:
    // The screen is shown and settled before it is returned, so callers can read its rows at once.
    // The caller owns it, and a test that changes the store behind its back has to settle again.
    std::unique_ptr<DeletedSettings> showScreen() {
        auto screen = std::make_unique<DeletedSettings>(*model);
        screen->resize(965, 760);
        screen->show();
        settleScreen();
        return screen;
    }
    static void settleScreen() {
        // Work finished in one round can set off more that only a later round completes, so
        // waiting and draining alternate. The count is fixed: a chain longer than five rounds
        // would need a higher one.
        for (int i = 0; i < 5; ++i) {
            EXPECT_TRUE(vok::testing::settleWorkers());
            VirtualTime::drain();
        }
    }
    // Sessions of 10 minutes, deleted one second apart, the last one deleted most recently.
    QList<TimeEntry> deleteSessions(int count) {
        const Project roof = project("P1", "Roof");
        QList<TimeEntry> entries;
        for (int i = 0; i < count; ++i) {
            // Session i starts i times 10 minutes after the first, so the sessions lie end to end
            // without overlapping: the first covers seconds 0 to 600, the second 600 to 1200. The
            // copy kept here is taken before the deletion, so its own deletedAt is not updated.
            entries.append(saveSession(*model, roof, kWednesdayMorning - 86400 + i * 600, 600));
            model->store()->deleteEntry(entries.last().id);
            // Gives each deletion its own time, which makes the order in the list definite. With n
            // sessions, row r of the list is entries[n - 1 - r].
            time->advance(1);
        }
        return entries;
    }
    static DeletedList* list(const DeletedSettings& screen) {
        return childNamed<DeletedList>(screen, "deletedList");
    }
    // The ids of the listed sessions, top to bottom; none while the list is hidden.
    static QStringList rows(const DeletedSettings& screen) {
        QStringList ids;
        const DeletedSessions& sessions = list(screen)->sessions();
        // The visibility check makes a hidden list read as empty even if its model still holds
        // sessions. isVisible() also needs every parent to be shown, so this works only on a
        // screen from showScreen(). session(row) turns the running number into the model index
        // under the right day.
        for (int row = 0; list(screen)->isVisible() && row < sessions.sessionCount(); ++row)
            ids.append(sessions.entry(sessions.session(row)).id);
        return ids;
    }
    static QRect restoreRect(const DeletedSettings& screen, int row) {
        return list(screen)->restoreRect(list(screen)->sessions().session(row));
    }
    static void clickRestore(const DeletedSettings& screen, int row) {
        // The click goes to the viewport because an item view receives its mouse events there, and
        // the button's rectangle is in the same coordinates.
        QTest::mouseClick(list(screen)->viewport(), Qt::LeftButton, {},
                          restoreRect(screen, row).center());
        settleScreen();
    }
    static QString factLabel(const DeletedSettings& screen) {
        auto* fact = childNamed<SettingsFact>(screen, "binFact");
        // The count is found by its ending among the labels of the fact. Both endings are needed,
        // since "2 sessions" does not end with "session". Without a match the result is an empty
        // string, which fails the comparisons.
        for (QLabel* label : fact->findChildren<QLabel*>())
            if (label->text().endsWith(QStringLiteral("session")) ||
                label->text().endsWith(QStringLiteral("sessions")))
                return label->text();
        return {};
    }
};

TEST_F(DeletedSettingsTest, AnEmptyBinShowsOnlyTheNote) {
    // A live session in the store shows that the note depends on the bin being empty, not on the
    // store being empty.
    saveSession(*model, project("P1", "Roof"), kWednesdayMorning - 3600, 600);
    auto screen = showScreen();
    EXPECT_TRUE(childNamed<EmptyNote>(*screen, "emptyNote")->isVisible());
    // A null result means the cards were not built at all, which is stricter than being hidden.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("summaryCard")), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("dayCard")), nullptr);
    EXPECT_TRUE(rows(*screen).isEmpty());
}

TEST_F(DeletedSettingsTest, OneDeletedSessionIsCountedInTheSingular) {
    deleteSessions(1);
    auto screen = showScreen();
    EXPECT_EQ(factLabel(*screen), QStringLiteral("1 session"));
    EXPECT_EQ(childNamed<SettingsFact>(*screen, "binFact")->value(), QStringLiteral("10m"));
    EXPECT_EQ(rows(*screen).size(), 1);
    childNamed<QAbstractButton>(*screen, "clearButton")->click();
    // The test can go on to look for the box only because click() returns while the question is
    // still open. A box run with exec() would block inside the click.
    auto* box = screen->findChild<QMessageBox*>(QStringLiteral("purgeConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Clear 1 deleted session?"));
    // Cancel keeps it.
    childNamed<QPushButton>(*box, "cancelButton")->click();
    settleScreen();
    EXPECT_EQ(model->store()->deletedEntries(10).size(), 1);
    EXPECT_EQ(rows(*screen).size(), 1);
}

// Clearing removes every deleted session, also those past the listed hundred: the question
// must count them all.
TEST_F(DeletedSettingsTest, ClearingCountsAndRemovesEveryDeletedSession) {
    // More than the hundred the screen lists, so the listed sessions and the whole bin give
    // different numbers.
    deleteSessions(150);
    const TimeEntry live =
        saveSession(*model, project("P2", "Door"), kWednesdayMorning - 7200, 600);
    auto screen = showScreen();
    EXPECT_EQ(rows(*screen).size(), 100);
    EXPECT_EQ(factLabel(*screen), QStringLiteral("100 sessions"));
    // The fact adds up the listed sessions only: 100 times 10 minutes is 1000 minutes, or 16h 40m.
    // The question further down covers all 150, which is 1500 minutes, or 25h.
    EXPECT_EQ(childNamed<SettingsFact>(*screen, "binFact")->value(), QStringLiteral("16h 40m"));

    childNamed<QAbstractButton>(*screen, "clearButton")->click();
    auto* box = screen->findChild<QMessageBox*>(QStringLiteral("purgeConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Clear 150 deleted sessions?"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("25h of tracked time is thrown away for good. This is the only "
                             "place these sessions still exist."));
    childNamed<QPushButton>(*box, "confirmClearButton")->click();
    settleScreen();
    EXPECT_TRUE(model->store()->deletedEntries(1000).isEmpty());
    // The session that was never deleted has to survive the clearing.
    EXPECT_TRUE(model->store()->entry(live.id).has_value());
    EXPECT_TRUE(rows(*screen).isEmpty());
    EXPECT_TRUE(childNamed<EmptyNote>(*screen, "emptyNote")->isVisible());
}

TEST_F(DeletedSettingsTest, RestoringBringsSessionsBackAndReloads) {
    // Three more than the list holds, so one restore still leaves it full and restoring the listed
    // ones leaves a remainder.
    const QList<TimeEntry> entries = deleteSessions(103);
    auto screen = showScreen();
    ASSERT_EQ(rows(*screen).size(), 100);
    // The most recently deleted first.
    EXPECT_EQ(rows(*screen).first(), entries.last().id);

    clickRestore(*screen, 0);
    EXPECT_TRUE(model->store()->entry(entries.last().id).has_value());
    EXPECT_EQ(rows(*screen).size(), 100); // the next one moved up
    // Unlike the rows, this count includes the deleted sessions beyond the listed hundred: 103
    // less the one restored.
    EXPECT_EQ(screen->bin().count, 102);

    childNamed<QAbstractButton>(*screen, "restoreEverythingButton")->click();
    settleScreen();
    // The listed hundred came back; the two oldest deletions are listed now.
    EXPECT_EQ(rows(*screen).size(), 2);
    EXPECT_EQ(model->store()->deletedEntries(1000).size(), 2);
    EXPECT_EQ(factLabel(*screen), QStringLiteral("2 sessions"));
}

TEST_F(DeletedSettingsTest, RowsShowTheirSessionsUnderTheirDay) {
    const QList<TimeEntry> entries = deleteSessions(2);
    auto screen = showScreen();
    const DeletedSessions& sessions = list(*screen)->sessions();
    // The model has two levels, with days at the top and their sessions as children. Both
    // deletions fall on the same day, hence a single top-level row.
    ASSERT_EQ(sessions.rowCount(), 1);
    const QModelIndex day = sessions.index(0, 0);
    EXPECT_EQ(day.data().toString(), QStringLiteral("Deleted today"));
    ASSERT_EQ(sessions.rowCount(day), 2);
    const QModelIndex first = sessions.index(0, 0, day);
    EXPECT_EQ(first.data().toString(), QStringLiteral("Roof"));
    EXPECT_EQ(first.data(DeletedSessions::SubtitleRole).toString(),
              DeletedSettings::subtitle(entries.last(), Calendar::current()));
    EXPECT_EQ(first.data(DeletedSessions::DurationRole).toString(), QStringLiteral("10m"));
    // Every row's button lies inside its row, below the one above.
    DeletedList* shown = list(*screen);
    EXPECT_TRUE(shown->visualRect(first).contains(restoreRect(*screen, 0)));
    // QRect::bottom() is the last row of pixels inside the rectangle, so a greater top means the
    // two buttons do not overlap.
    EXPECT_GT(restoreRect(*screen, 1).top(), restoreRect(*screen, 0).bottom());
}

// A session deleted while it ran stops where it was deleted: every place the bin shows its
// length shows what Restore brings back, however long ago that was.
TEST_F(DeletedSettingsTest, ADeletedSessionIsAsLongAsRestoreBringsItBack) {
    const Instant now = time->now();
    // Discarded after 30 minutes of running; discarded 20 minutes into a pause after 20
    // minutes of work; deleted once finished after 10 minutes.
    TimeEntry running = sessionAt(now - 1800, std::nullopt, QStringLiteral("Running"));
    TimeEntry paused = sessionAt(now - 2400, std::nullopt, QStringLiteral("Paused"));
    // Started 40 minutes ago and paused 20 minutes ago, so 1200 seconds of work count and the
    // pause does not.
    paused.pausedAt = now - 1200;
    TimeEntry finished = sessionAt(now - 4000, now - 3400, QStringLiteral("Finished"));
    for (const TimeEntry& entry : {finished, paused, running}) {
        model->store()->save(entry);
        model->store()->deleteEntry(entry.id);
    }
    // Time passes in the bin before the screen opens. If the running session were measured up to
    // the present, it would show 70 minutes instead of 30.
    time->advance(40 * 60);
    auto screen = showScreen();

    const DeletedSessions& sessions = list(*screen)->sessions();
    ASSERT_EQ(sessions.sessionCount(), 3);
    QStringList shown;
    for (int row = 0; row < sessions.sessionCount(); ++row) {
        const QModelIndex index = sessions.session(row);
        shown.append(index.data().toString() + u' ' +
                     index.data(DeletedSessions::DurationRole).toString());
        EXPECT_TRUE(index.data(Qt::AccessibleTextRole)
                        .toString()
                        .endsWith(index.data(DeletedSessions::DurationRole).toString()));
    }
    // The three were deleted at the same moment, so their order in the list is not part of this
    // test.
    shown.sort();
    EXPECT_EQ(shown, QStringList({"Finished 10m", "Paused 20m", "Running 30m"}));
    // 10, 20 and 30 minutes add up to the hour shown here and in the question.
    EXPECT_EQ(childNamed<SettingsFact>(*screen, "binFact")->value(), QStringLiteral("1h"));
    childNamed<QAbstractButton>(*screen, "clearButton")->click();
    auto* box = screen->findChild<QMessageBox*>(QStringLiteral("purgeConfirmation"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("1h of tracked time")));
    // Closes the question without clearing, so that there is still something to restore.
    box->reject();

    // Restored, each is as long as its row said, and stays so.
    childNamed<QAbstractButton>(*screen, "restoreEverythingButton")->click();
    settleScreen();
    // A session that came back still running would grow by this hour. The exact lengths below show
    // that it was ended at its deletion.
    time->advance(3600);
    EXPECT_EQ(model->store()->entry(running.id)->duration(time->now()), 1800);
    EXPECT_EQ(model->store()->entry(paused.id)->duration(time->now()), 1200);
    EXPECT_EQ(model->store()->entry(finished.id)->duration(time->now()), 600);
}

// A screen reader lists each day and each session by what the row shows.
TEST_F(DeletedSettingsTest, ScreenReadersListTheDaysAndTheirSessions) {
    const QList<TimeEntry> entries = deleteSessions(2);
    auto screen = showScreen();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list(*screen));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->text(QAccessible::Name), QStringLiteral("Deleted sessions"));
    // The name expected for a session's row: project, subtitle and length, joined by commas.
    const auto spoken = [](const TimeEntry& entry) {
        return QStringLiteral("Roof, %1, 10m")
            .arg(DeletedSettings::subtitle(entry, Calendar::current()));
    };
    const QStringList expected{QStringLiteral("Deleted today"), spoken(entries[1]),
                               spoken(entries[0])};
    QStringList names;
    QStringList descriptions;
    // The children are one flat run of the column header, the days and the sessions. The header is
    // skipped because it is no row of the bin.
    for (int i = 0; i < view->childCount(); ++i)
        if (view->child(i)->role() != QAccessible::ColumnHeader) {
            names.append(view->child(i)->text(QAccessible::Name));
            descriptions.append(view->child(i)->text(QAccessible::Description));
        }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(descriptions, QStringList({"", "Project number P1", "Project number P1"}));
}

// Each session's "Restore" is an action of its row, as a screen reader offers it; the days
// have none.
TEST_F(DeletedSettingsTest, AScreenReaderRestoresARowThroughItsAction) {
    const QList<TimeEntry> entries = deleteSessions(3);
    auto screen = showScreen();
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list(*screen));
    ASSERT_NE(view, nullptr);
    QStringList names;
    QList<QStringList> actions;
    QAccessibleInterface* second = nullptr;
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* row = view->child(i);
        if (row->role() == QAccessible::ColumnHeader)
            continue;
        names.append(row->text(QAccessible::Name));
        // A row without an action interface is recorded as an empty list, so a day passes whether
        // it lacks the interface or offers nothing through it.
        actions.append(row->actionInterface() ? row->actionInterface()->actionNames()
                                              : QStringList());
        // The day heading is the first name collected, so the third belongs to the second session,
        // the middle one of the three deleted.
        if (names.size() == 3)
            second = row;
    }
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.first(), QStringLiteral("Deleted today"));
    EXPECT_EQ(actions, QList<QStringList>({{}, {"Restore"}, {"Restore"}, {"Restore"}}));
    // Accessible rectangles are in screen coordinates, so the row's place in the viewport is
    // mapped to global before comparing.
    EXPECT_EQ(second->rect(),
              QRect(list(*screen)->viewport()->mapToGlobal(
                        list(*screen)->visualRect(list(*screen)->sessions().session(1)).topLeft()),
                    list(*screen)->visualRect(list(*screen)->sessions().session(1)).size()));

    second->actionInterface()->doAction(QStringLiteral("Restore"));
    settleScreen();
    EXPECT_TRUE(model->store()->entry(entries[1].id).has_value());
    EXPECT_EQ(rows(*screen), QStringList({entries[2].id, entries[0].id}));
    // The rows read what the list now shows.
    EXPECT_EQ(view->childCount(), 1 + 3);
}

// A click counts only when it is on a button, and restores that row's session alone.
TEST_F(DeletedSettingsTest, OnlyAClickOnRestoreRestores) {
    const QList<TimeEntry> entries = deleteSessions(3);
    auto screen = showScreen();
    QWidget* shown = list(*screen)->viewport();
    const QRect second = list(*screen)->visualRect(list(*screen)->sessions().session(1));
    // A point near the row's left end, away from its button.
    QTest::mouseClick(shown, Qt::LeftButton, {}, second.topLeft() + QPoint(40, 15));
    // Pressed on one button, released on another.
    QTest::mousePress(shown, Qt::LeftButton, {}, restoreRect(*screen, 0).center());
    QTest::mouseRelease(shown, Qt::LeftButton, {}, restoreRect(*screen, 1).center());
    settleScreen();
    // Neither the click beside the button nor the press and release on different buttons has
    // restored anything.
    EXPECT_EQ(model->store()->deletedEntries(10).size(), 3);

    clickRestore(*screen, 1);
    EXPECT_TRUE(model->store()->entry(entries[1].id).has_value());
    EXPECT_EQ(rows(*screen), QStringList({entries[2].id, entries[0].id}));
}

TEST_F(DeletedSettingsTest, KeysChooseARowAndRestoreIt) {
    // One run of keys on a fresh list of three sessions, and the row it should restore. The name
    // appears in the failure message through SCOPED_TRACE.
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        int restored; // index in the list as shown, the most recently deleted first
    };
    // The first row is current from the start, so one Down reaches row 1. Three Downs go 1, 2 and
    // stay at 2, while End goes to 2 and Up back to 1.
    const std::vector<Case> cases{
        {"Return restores the first row", {Qt::Key_Return}, 0},
        {"down then space", {Qt::Key_Down, Qt::Key_Space}, 1},
        {"up stops at the top", {Qt::Key_Up, Qt::Key_Enter}, 0},
        {"down stops at the bottom", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2},
        {"end, then up", {Qt::Key_End, Qt::Key_Up, Qt::Key_Return}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case leaves two deleted sessions behind. Without emptying the bin, the second case
        // would end with 2 + 3 - 1 = 4 instead of 2. The time passed lies a second ahead of now.
        model->store()->purgeDeleted(Clock::now() + 1);
        const QList<TimeEntry> entries = deleteSessions(3);
        auto screen = showScreen();
        for (Qt::Key key : test.keys)
            QTest::keyClick(list(*screen), key);
        settleScreen();
        // The list runs newest first and entries oldest first: row 0 is entries[2] and row 2 is
        // entries[0].
        const QString restored = entries[2 - test.restored].id;
        EXPECT_TRUE(model->store()->entry(restored).has_value());
        EXPECT_EQ(model->store()->deletedEntries(10).size(), 2);
        EXPECT_FALSE(rows(*screen).contains(restored));
    }
}

// A switch between light and dark while the screen is open re-colours it in place: the
// keyboard stays on the button it was on, and the button looks as one made in that mode.
TEST_F(DeletedSettingsTest, ASwitchToDarkKeepsTheScreenAndColoursItAsNew) {
    deleteSessions(2);
    auto screen = showScreen();
    // A QPointer turns null when its object is destroyed, so a rebuilt screen can be noticed
    // without touching a dead button.
    QPointer<QPushButton> clear = childNamed<QPushButton>(*screen, "clearButton");
    // hasFocus() is true only in the active window, so the window is activated before the button
    // gets the focus.
    screen->activateWindow();
    clear->setFocus(Qt::TabFocusReason);

    // Back to light whatever happens below: the other tests paint in it.
    const std::shared_ptr<void> backToLight(
        nullptr, [light = QApplication::palette()](void*) { QApplication::setPalette(light); });
    // The guard above stored the old palette before this call. A shared_ptr runs its deleter even
    // for a null pointer, so the palette also comes back when an ASSERT leaves the test early.
    QApplication::setPalette(Palette::darkPalette());
    settleScreen();
    // Objects given to deleteLater() may still be waiting for the event loop. Sending those events
    // now destroys them, so a replaced button cannot pass the null check merely by lingering.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(clear.isNull()) << "the screen was made anew";
    EXPECT_TRUE(clear->hasFocus());
    // Built while the dark palette is set, as the model for the comparison. It is opened after the
    // focus check because a new window may take the activation away.
    auto fresh = showScreen();
    EXPECT_EQ(clear->grab().toImage(),
              childNamed<QPushButton>(*fresh, "clearButton")->grab().toImage());
}

} // namespace

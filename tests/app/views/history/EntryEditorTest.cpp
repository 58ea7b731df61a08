/*
 * Drives the session editing sheet over a model that keeps its sessions in stores, checking what
 * the sheet shows and what reaches those stores. A test first saves its sessions, then opens a
 * sheet on one of them, either as a Sheet, which captures the edited session, or through
 * openEntryEditor, which writes through the model. Opening a sheet or changing its times or
 * project starts an overlap check that answers later, so results of a check are read after waiting
 * for isChecking() to turn false. Widgets are found by object name, and text, visibility and
 * enabled state are compared with what a user would see. HeldChecks replaces the overlap query
 * where the order of the answers is itself under test.
 */
#include "app/views/history/EntryEditor.h"

#include "../ScreenHarness.h"
#include "Fixtures.h"
#include "app/views/history/EditorHeader.h"
#include "model/ModelHarness.h"

#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimeEdit>
#include <QToolButton>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

// The wording for exactly one conflict. With more, the text carries a count instead, as the case
// with three sessions below spells out.
const QString kOneOverlap = QStringLiteral("Those hours are already tracked.");
const QString kEndBeforeStart = QStringLiteral("The end time is before the start.");
const QString kCouldNotCheck = QStringLiteral("Could not check for overlaps.");

// The second set of books that sessions move to. It has to be added to the model before its id is
// picked in the header.
const Administration kEditorStudio{.id = QStringLiteral("studio-1"),
                                   .name = QStringLiteral("Studio")};

// An empty optional is how a save reports success; a string would be the reason it failed.
QCoro::Task<std::optional<QString>> sheetSaveSucceeds() {
    co_return std::nullopt;
}

// One editor on a session, recording what its save hands on.
struct Sheet : ScreenHarness<EntryEditor> {
    // Stays empty until the save callback runs, so a test can tell "not saved" from "saved
    // unchanged".
    std::optional<TimeEntry> saved;
    // The harness base is constructed before this member, so the lambda it receives may return the
    // reference only once the constructor of Sheet has got past the base.
    EntryEditor editor;

    // An empty query leaves the editor's own one in place, which looks into the model's stores.
    // The constructor returns with the sheet shown and its first check answered, so tests can read
    // the results straight away.
    Sheet(AppModel& model, const TimeEntry& entry, OverlapQuery query = {})
        : ScreenHarness([this]() -> EntryEditor& { return editor; }, MissingPart::fails)
        , editor(model, entry, [this](const TimeEntry& edited) {
            // Copies the draft before the coroutine is created, so the edited session is recorded
            // by the time the callback returns.
            saved = edited;
            return sheetSaveSucceeds();
        }) {
        if (query)
            editor.setOverlapQuery(std::move(query));
        editor.show();
        settled();
    }
    void settled() {
        // A fatal assertion leaves just this method: when the check does not finish, the failure
        // is recorded and the calling test runs on.
        ASSERT_TRUE(settle([this] { return !editor.isChecking(); }));
    }
    QString text(const char* name) { return part<QLabel>(name)->text(); }
    // The footer's reason, or none while it is hidden.
    std::optional<QString> problem() {
        // Visibility is asked first, so text that a hidden label may still hold is not taken for a
        // current problem.
        if (!shows("problem"))
            return std::nullopt;
        return text("problemText");
    }
    bool canSave() { return part<QPushButton>("saveButton")->isEnabled(); }
    // Counts by object name whether the rows show or not, so rows of an earlier check have to be
    // gone, not merely hidden, for the number to fit.
    int overlapRows() { return int(editor.findChildren<QWidget*>("overlapRow").size()); }
    // Goes through the field as a user would and waits for the check of the new time. Setting the
    // field directly needs a settled() after it before the result is read.
    void setTo(QTime time) {
        part<QTimeEdit>("toField")->setTime(time);
        settled();
    }
    // The button is a toggle: a second click closes the search again.
    void openSearch() { part<QPushButton>("changeProjectButton")->click(); }
};

class EntryEditorTest : public ModelTest {
protected:
    EntryEditorTest() { run(model->bootstrap()); }
    // The model is released first and the queue drained after it, while the base fixture still
    // exists.
    ~EntryEditorTest() override {
        model.reset();
        VirtualTime::drain();
    }

    // A finished session of the Facade project saved in the open books.
    TimeEntry saved(Instant start, Instant end) {
        // saveSession takes a length in seconds rather than an end: 9:00 to 11:00 goes in as 7200.
        return saveSession(*model, kFacade, start, end - start);
    }
};

// Runs the same 9:00 to 11:00 session against different neighbours and checks that reason, rows,
// section, Save button and duration agree with one another.
TEST_F(EntryEditorTest, OverlappingSessionsAreListedCountedAndBlockSave) {
    struct Case {
        const char* what;
        QList<std::pair<QTime, QTime>> others;
        std::optional<QString> problem;
        int rows;
    };
    // The session under test lasts from 9:00 to 11:00. Neighbours ending at 9:00 or starting at
    // 11:00 share no time with it and do not count. The case with three has one across the start
    // (8:30 to 9:15), one inside (9:30 to 10:00) and one across the end (10:30 to 12:00).
    const Case cases[] = {
        {"none", {}, std::nullopt, 0},
        {"sessions that only touch the edges",
         {{QTime(8, 0), QTime(9, 0)}, {QTime(11, 0), QTime(12, 0)}},
         std::nullopt,
         0},
        {"one", {{QTime(9, 30), QTime(10, 0)}}, kOneOverlap, 1},
        {"three",
         {{QTime(8, 30), QTime(9, 15)},
          {QTime(9, 30), QTime(10, 0)},
          {QTime(10, 30), QTime(12, 0)}},
         QStringLiteral("Those hours are already tracked on 3 other sessions."),
         3},
    };
    // Raised before use, so the cases run on March 2 to 5. Sessions of earlier cases stay in the
    // store, and on a shared day they would overlap the next case's.
    int day = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ++day;
        const TimeEntry entry = saved(localTime(2026, 3, day, 9), localTime(2026, 3, day, 11));
        for (const auto& [from, to] : c.others)
            saved(localTime(2026, 3, day, from.hour(), from.minute()),
                  localTime(2026, 3, day, to.hour(), to.minute()));
        // Built after the neighbours are saved, because the first check runs while the sheet is
        // constructed.
        Sheet sheet(*model, entry);
        EXPECT_EQ(sheet.problem(), c.problem);
        EXPECT_EQ(sheet.overlapRows(), c.rows);
        EXPECT_EQ(sheet.shows("overlapsSection"), c.rows > 0);
        EXPECT_EQ(sheet.canSave(), c.rows == 0);
        // While a conflict stands, the sheet shows a middle dot in place of a duration.
        EXPECT_EQ(sheet.text("durationValue"),
                  c.rows == 0 ? QStringLiteral("2h") : QStringLiteral("\u00B7"));
        // The note is for checks that could not be carried out; finding overlaps is a proper
        // answer and leaves it hidden.
        EXPECT_FALSE(sheet.shows("overlapCheckNote"));
    }
}

TEST_F(EntryEditorTest, AnEndBeforeTheStartIsNamedBeforeOverlaps) {
    const TimeEntry entry = saved(localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 11));
    // Runs from 7:00 to 10:00 and so shares 9:00 to 10:00 with the session, which gives the sheet
    // an overlap to report before the end is changed.
    saved(localTime(2026, 3, 3, 7), localTime(2026, 3, 3, 10));
    Sheet sheet(*model, entry);
    ASSERT_EQ(sheet.problem(), kOneOverlap);

    // Start 9:00, end 8:00: the order of the times is reported in place of the overlap, as hours
    // that run backwards have no span to compare.
    sheet.setTo(QTime(8, 0));
    EXPECT_EQ(sheet.problem(), kEndBeforeStart);
    EXPECT_EQ(sheet.text("durationValue"), QStringLiteral("\u00B7"));
    EXPECT_FALSE(sheet.canSave());

    // An end equal to the start gets the same reason, so a session of zero length cannot be saved
    // either.
    sheet.setTo(QTime(9, 0));
    EXPECT_EQ(sheet.problem(), kEndBeforeStart);

    // Earlier still, the end no longer runs into the other session.
    sheet.setTo(QTime(12, 0));
    // The start moves to 10:00, just where the other session ends, so the two touch without
    // overlapping. From 10:00 to 12:00 makes the 2h expected below.
    sheet.part<QTimeEdit>("fromField")->setTime(QTime(10, 0));
    sheet.settled();
    EXPECT_EQ(sheet.problem(), std::nullopt);
    EXPECT_TRUE(sheet.canSave());
    EXPECT_EQ(sheet.text("durationValue"), QStringLiteral("2h"));
}

// Answers each check when the test says so, in any order.
struct HeldChecks {
    // In the order the checks were asked: index 0 is the oldest. Answered promises stay in the
    // list, so the index of a check does not shift.
    std::vector<std::shared_ptr<QPromise<OverlapAnswer>>> pending;

    // The future is taken by value because a coroutine keeps its own copy of such a parameter
    // while suspended. With a reference, the temporary passed in by query() would be gone before
    // the answer arrives.
    static QCoro::Task<OverlapAnswer> answerOf(QFuture<OverlapAnswer> future) {
        co_return co_await future;
    }
    OverlapQuery query() {
        // Ignores the draft and the target books: the answer is whatever the test hands to
        // answer(). The lambda holds a pointer to this object, so HeldChecks has to be declared
        // before the editor that uses it and thereby outlive it.
        return [this](TimeEntry, std::optional<Administration>) {
            auto promise = std::make_shared<QPromise<OverlapAnswer>>();
            promise->start();
            // The list shares ownership of the promise. A QPromise destroyed before it is finished
            // cancels its future, and the check would then end without the test's answer.
            pending.push_back(promise);
            return answerOf(promise->future());
        };
    }
    // A check can be answered once, as a finished promise takes no further result. The drain lets
    // the waiting coroutine resume, so the editor has dealt with the answer when this returns. An
    // index that was not asked for throws from at().
    void answer(size_t check, OverlapAnswer answer) {
        pending.at(check)->addResult(answer);
        pending.at(check)->finish();
        VirtualTime::drain();
    }
};

// Times are set to the minute: a seconds field would only be in the way, even where the
// locale's short style has one (the C locale's does).
TEST_F(EntryEditorTest, TheTimeFieldsShowHoursAndMinutesOnly) {
    // The default locale is global to the process, so it is kept here and put back at the end. It
    // is changed before the sheet is built, since widgets take up the default when they are
    // created.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    const TimeEntry entry = saved(localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 11, 30));
    {
        Sheet sheet(*model, entry);
        for (const char* name : {"fromField", "toField"}) {
            auto* field = sheet.part<QTimeEdit>(name);
            // A lower-case s is the seconds letter in Qt's time formats, so its absence from the
            // format means there is no seconds section to step through.
            EXPECT_FALSE(field->displayFormat().contains(u's')) << name;
        }
        EXPECT_EQ(sheet.part<QTimeEdit>("fromField")->text(), QStringLiteral("09:00"));
        EXPECT_EQ(sheet.part<QTimeEdit>("toField")->text(), QStringLiteral("11:30"));
    }
    QLocale::setDefault(before);
}

// Holds two checks open at once and answers them in reverse order; the state of the sheet has to
// follow the newer one.
TEST_F(EntryEditorTest, AnOvertakenCheckNeverStoresItsAnswer) {
    const TimeEntry entry = saved(localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 11));
    const TimeEntry other = saved(localTime(2026, 3, 3, 10), localTime(2026, 3, 3, 12));
    struct Case {
        const char* what;
        OverlapAnswer first, second;
        bool canSave;
    };
    // The answers are made up and need not fit the times on the sheet. Each case pairs an older
    // and a newer answer that would leave different results, so the sheet's final state shows
    // which of them it kept.
    const Case cases[] = {
        {"a stale overlap must not block the corrected times", {.conflicts = {other}}, {}, true},
        {"a stale all-clear must not let overlapping times through",
         {},
         {.conflicts = {other}},
         false},
        {"a stale failure must not hide newer overlaps",
         {.failed = true},
         {.conflicts = {other}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldChecks checks;
        // The save callback is empty because this test looks at the Save button without pressing
        // it.
        EntryEditor editor(*model, entry, {});
        editor.setOverlapQuery(checks.query());
        editor.show();
        // Asks a second check while the first is still unanswered. The assertion after it makes
        // sure both are really waiting; otherwise index 1 would not exist.
        editor.setEndTime(QTime(9, 30));
        ASSERT_EQ(checks.pending.size(), 2u);

        // The newer check answers first; the older one comes in after it.
        checks.answer(1, c.second);
        // The late answer must neither change the result nor set the sheet back to checking.
        checks.answer(0, c.first);
        EXPECT_FALSE(editor.isChecking());
        EXPECT_EQ(editor.findChild<QPushButton*>("saveButton")->isEnabled(), c.canSave);
        // Compared with the newer answer in number, so a list merged from both answers would be
        // noticed as well.
        EXPECT_EQ(editor.conflicts().size(), c.second.conflicts.size());
        EXPECT_FALSE(editor.checkFailed());
    }
}

// A check that fails leaves the overlap unknown, and the sheet then shows a note instead of
// blocking. Two ways to fail are tried: a target whose books do not open, and open books whose
// table cannot be read.
TEST_F(EntryEditorTest, AFailedCheckSaysSoAndLetsSaveThrough) {
    const Administration broken{.id = QStringLiteral("a/b"), .name = QStringLiteral("Broken")};
    model->addAdministration(broken);
    const TimeEntry entry = saved(localTime(2026, 3, 3, 9), localTime(2026, 3, 3, 11));
    saved(localTime(2026, 3, 3, 10), localTime(2026, 3, 3, 12));

    {
        SCOPED_TRACE("books that cannot be opened");
        Sheet sheet(*model, entry);
        ASSERT_EQ(sheet.problem(), kOneOverlap);
        // Picking the books alone moves nothing. The move is set by choosing a project while the
        // header searches in those books, so the two calls belong together in this order.
        sheet.editor.header()->setSearchInId(broken.id);
        sheet.editor.choose(kFacade);
        sheet.settled();
        ASSERT_EQ(sheet.editor.movingTo(), broken);
        EXPECT_TRUE(sheet.shows("overlapCheckNote"));
        EXPECT_EQ(sheet.text("overlapCheckNote"), kCouldNotCheck);
        // The overlap found in the open books is dropped along with its block, because it says
        // nothing about the books the session would move to.
        EXPECT_EQ(sheet.problem(), std::nullopt);
        EXPECT_TRUE(sheet.canSave());

        // Back to the open books: they can be asked again.
        sheet.editor.header()->setSearchInId(model->administration().id);
        sheet.editor.choose(kFacade);
        sheet.settled();
        EXPECT_EQ(sheet.editor.movingTo(), std::nullopt);
        EXPECT_FALSE(sheet.shows("overlapCheckNote"));
        EXPECT_EQ(sheet.problem(), kOneOverlap);
    }
    {
        SCOPED_TRACE("books that cannot be asked");
        // Comes last and after both saves: the damage is not undone in this test, and the sheet
        // built next has to meet it on its very first check.
        breakTable(*model->store(), QStringLiteral("entries"));
        Sheet sheet(*model, entry);
        EXPECT_TRUE(sheet.shows("overlapCheckNote"));
        EXPECT_EQ(sheet.problem(), std::nullopt);
        EXPECT_TRUE(sheet.canSave());
    }
}

TEST_F(EntryEditorTest, ASessionEndingAtMidnightStaysEditable) {
    // The midnight split leaves a part that ends at the next day's 00:00.
    const TimeEntry entry = saved(localTime(2026, 3, 2, 22), localTime(2026, 3, 3));
    // Starts at the very midnight where the edited session ends, so it touches without
    // overlapping.
    saved(localTime(2026, 3, 3), localTime(2026, 3, 3, 1));
    Sheet sheet(*model, entry);
    // The field holds a clock time without a date. 0:00 is smaller than 22:00, yet it has to be
    // read as the next day's midnight and not as an end before the start.
    EXPECT_EQ(sheet.part<QTimeEdit>("toField")->time(), QTime(0, 0));
    EXPECT_EQ(sheet.problem(), std::nullopt);
    EXPECT_EQ(sheet.text("durationValue"), QStringLiteral("2h"));

    // 23:00 lies after the 22:00 start on the same day, so the end falls back to March 2. Setting
    // 0:00 again must bring March 3 back, which shows that the date is worked out afresh from the
    // time.
    sheet.setTo(QTime(23, 0));
    EXPECT_EQ(sheet.editor.draft().endedAt, localTime(2026, 3, 2, 23));
    sheet.setTo(QTime(0, 0));
    EXPECT_EQ(sheet.editor.draft().endedAt, localTime(2026, 3, 3));
    EXPECT_TRUE(sheet.canSave());

    sheet.part<QTextEdit>("noteField")->setPlainText(QStringLiteral("Late drawings"));
    sheet.part<QPushButton>("saveButton")->click();
    // Save hands the draft to the callback during the click, so no waiting is needed here.
    ASSERT_TRUE(sheet.saved);
    EXPECT_EQ(sheet.saved->endedAt, localTime(2026, 3, 3));
    EXPECT_EQ(sheet.saved->note, QStringLiteral("Late drawings"));
}

TEST_F(EntryEditorTest, SaveWritesThroughTheTrackerAndCancelWritesNothing) {
    TimeEntry entry = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    entry.uploadedAt = localTime(2026, 3, 4, 10, 30);
    model->store()->save(entry);
    // Read back from the store, so the comparison after Cancel is between two stored forms of the
    // session.
    const TimeEntry stored = *model->store()->entry(entry.id);

    {
        // The QPointer turns null when the sheet is deleted, and that is how the test sees it
        // close.
        QPointer<EntryEditor> editor = openEntryEditor(*model, stored, nullptr);
        ASSERT_TRUE(settle([&] { return !editor->isChecking(); }));
        editor->findChild<QTextEdit*>("noteField")->setPlainText(QStringLiteral("Changed"));
        editor->findChild<QTimeEdit*>("fromField")->setTime(QTime(8, 0));
        // Clicked without waiting for the check that the new start asked for; cancelling must not
        // depend on its answer.
        editor->findChild<QPushButton*>("cancelButton")->click();
        ASSERT_TRUE(settle([&] { return editor.isNull(); }));
        EXPECT_EQ(*model->store()->entry(entry.id), stored);
    }

    QPointer<EntryEditor> editor = openEntryEditor(*model, stored, nullptr);
    ASSERT_TRUE(settle([&] { return !editor->isChecking(); }));
    EXPECT_TRUE(editor->findChild<QWidget*>("uploadNotice")->isVisibleTo(editor));
    // Spaces and the line break around the note are cut off on saving, hence the plain "Site
    // visit" expected from the store.
    editor->findChild<QTextEdit*>("noteField")->setPlainText(QStringLiteral("  Site visit \n"));
    editor->findChild<QTimeEdit*>("fromField")->setTime(QTime(8, 30));
    // The new start asks for another check. It is waited for, so that Return meets a sheet that
    // may be saved.
    ASSERT_TRUE(settle([&] { return !editor->isChecking(); }));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return editor.isNull(); }));
    ASSERT_TRUE(settle(
        [&] { return model->store()->entry(entry.id)->note == QStringLiteral("Site visit"); }));
    const TimeEntry written = *model->store()->entry(entry.id);
    EXPECT_EQ(written.startedAt, localTime(2026, 3, 4, 8, 30));
    EXPECT_EQ(written.endedAt, stored.endedAt);
    // The stored session was marked as uploaded at 10:30. Saving a change clears that mark.
    EXPECT_FALSE(written.isUploaded());
    // The history the model publishes has to follow the write too, and it is read again later than
    // the store is written.
    ASSERT_TRUE(settle([&] {
        return !model->historyEntries().isEmpty() &&
               model->historyEntries().first().startedAt == written.startedAt;
    }));
}

// Each case spoils the write after the sheet has opened. The sheet must then stay, keep the draft
// and give the reason, with Save still available for another try.
TEST_F(EntryEditorTest, ASaveThatWritesNothingKeepsTheSheetOpenWithTheReason) {
    const struct {
        const char* name;
        std::function<void(const TimeEntry&)> meanwhile;
        QString reason;
    } cases[] = {
        {"deleted meanwhile",
         [this](const TimeEntry& stored) { run(model->deleteEntries({stored})); },
         QStringLiteral("This session was deleted in the meantime, so nothing was saved.")},
        {"refused by the store", [this](const TimeEntry&) { refuseWrites(*model->store()); },
         QStringLiteral("Could not save the session: database or disk is full.")},
    };
    // The order of the cases matters: both save a session at the same hours, and the first one is
    // deleted by its own case. If it stayed, the second sheet would report an overlap and block
    // Save.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeEntry stored = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
        QPointer<EntryEditor> editor = openEntryEditor(*model, stored, nullptr);
        ASSERT_TRUE(settle([&] { return !editor->isChecking(); }));
        c.meanwhile(stored);
        editor->findChild<QTextEdit*>("noteField")->setPlainText(QStringLiteral("Sections"));
        editor->findChild<QPushButton*>("saveButton")->click();
        // A null editor also ends the wait, so a sheet that closed by mistake reaches the
        // assertion below instead of being dereferenced.
        ASSERT_TRUE(settle([&] { return !editor || !editor->isSaving(); }));

        ASSERT_TRUE(editor) << "the sheet closed as if saved";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->problem(), c.reason);
        EXPECT_EQ(editor->findChild<QLabel*>("problemText")->text(), c.reason);
        EXPECT_TRUE(editor->findChild<QPushButton*>("saveButton")->isEnabled());
        EXPECT_EQ(editor->draft().note, QStringLiteral("Sections"));
        // A changed draft is no longer what was refused.
        editor->findChild<QTimeEdit*>("fromField")->setTime(QTime(8, 30));
        EXPECT_NE(editor->problem(), c.reason);
        editor->close();
        // Lifts the refusal set by the second case; after the first case there is none to lift.
        allowWrites(*model->store());
    }
}

TEST_F(EntryEditorTest, ProjectsOfBooksThatCannotBeReadSayWhyRatherThanNone) {
    const Administration broken{.id = QStringLiteral("a/b"), .name = QStringLiteral("Broken")};
    model->addAdministration(broken);
    Sheet sheet(*model, saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10)));
    sheet.editor.header()->setChoosingProject(true);
    sheet.editor.header()->setSearchInId(broken.id);
    // The projects are read on a queue. Once it is idle, the drain delivers the result to the
    // sheet.
    ASSERT_TRUE(settle([] { return SerialQueue::isIdle(); }));
    VirtualTime::drain();

    EXPECT_TRUE(sheet.shows("projectsEmpty"));
    // The beginning alone is compared, as the rest is the cause reported by the failed read.
    EXPECT_THAT(sheet.text("projectsEmpty").toStdString(),
                ::testing::StartsWith("Could not read the projects: "));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, sheet.text("projectsEmpty"));
}

TEST_F(EntryEditorTest, AMoveTheOtherBooksRefuseSaysWhyOnTheSheetAndInThePanel) {
    model->addAdministration(kEditorStudio);
    // The refusal is set on the target's store while the open books stay writable, so the failure
    // can be traced to the move.
    refuseWrites(*model->entryStore(kEditorStudio));
    const TimeEntry stored = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    Sheet sheet(*model, stored);
    sheet.editor.header()->setSearchInId(kEditorStudio.id);
    sheet.editor.choose(kFacade);
    sheet.settled();
    ASSERT_EQ(sheet.editor.movingTo(), kEditorStudio);

    // The sheet's save callback reports success whenever it is called, so the reason expected
    // below has to come from the move through the model.
    sheet.part<QPushButton>("saveButton")->click();
    ASSERT_TRUE(settle([&] { return !sheet.editor.isSaving(); }));

    const QString reason = QStringLiteral("Could not move the session: database or disk is full.");
    EXPECT_TRUE(sheet.editor.isVisible());
    EXPECT_EQ(sheet.problem(), reason);
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->kind, StatusMessage::Kind::failure);
    EXPECT_EQ(model->status()->text, reason);
    // A refused move must leave the session in the books it came from.
    EXPECT_TRUE(model->store()->entry(stored.id));
}

TEST_F(EntryEditorTest, ASessionStoppedWhileTheSheetIsOpenStaysStopped) {
    model->store()->addManualProject(kFacade);
    // The project was written straight to the store, so the tracker has to read again before the
    // session starts.
    model->tracker()->reload();
    run(model->start(kFacade));
    time->advance(1800);
    // The sheet gets a copy of the running session, which has no end yet. Stopping it later
    // changes the store but not this copy.
    QPointer<EntryEditor> editor = openEntryEditor(*model, *model->tracker()->current(), nullptr);
    ASSERT_TRUE(settle([&] { return !editor->isChecking(); }));
    const QString id = editor->draft().id;
    time->advance(600);
    run(model->stop());

    // Saves the note from a draft that still has no end. Writing that draft as it stands would
    // wipe out the stop and set the session running again.
    editor->findChild<QTextEdit*>("noteField")->setPlainText(QStringLiteral("Elevations"));
    editor->findChild<QPushButton*>("saveButton")->click();
    ASSERT_TRUE(
        settle([&] { return model->store()->entry(id)->note == QStringLiteral("Elevations"); }));
    // The test does not advance the clock after stop(), so now() is still the moment of the stop,
    // 2400 seconds after the start.
    EXPECT_EQ(model->store()->entry(id)->endedAt, time->now());
    EXPECT_EQ(model->tracker()->current(), std::nullopt);
}

// Follows a move from beginning to end: search in the other books, choose with the keyboard, meet
// a conflict there, correct it and save.
TEST_F(EntryEditorTest, AMoveIsCheckedInTheTargetBooksAndSavedThere) {
    model->addAdministration(kEditorStudio);
    const Project harbour{.serial = QStringLiteral("S-9"),
                          .name = QStringLiteral("Harbour"),
                          .clientName = QStringLiteral("Port")};
    {
        // This handle on the target's database lives just for the setup and is closed with the
        // block, before the sheet opens those books.
        EntryStore target(model->databasePath(kEditorStudio.id));
        target.addManualProject(harbour);
        // Only the target's sessions count once the session moves.
        target.save(sessionAt(localTime(2026, 3, 4, 9, 30), localTime(2026, 3, 4, 10)));
    }
    TimeEntry entry = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    entry.uploadedAt = localTime(2026, 3, 4, 10, 30);
    model->store()->save(entry);

    QPointer<EntryEditor> editor = openEntryEditor(*model, entry, nullptr);
    const auto part = [&](const char* name) { return editor->findChild<QWidget*>(name); };
    const auto shows = [&](const char* name) { return part(name)->isVisibleTo(editor); };
    const auto checked = [&] { return settle([&] { return !editor->isChecking(); }); };
    ASSERT_TRUE(checked());
    // The 9:30 session sits in Studio and must not count while the edited one still belongs to the
    // open books.
    EXPECT_FALSE(shows("problem"));

    editor->findChild<QPushButton*>("changeProjectButton")->click();
    ASSERT_TRUE(shows("booksPicker"));
    auto* books = editor->findChild<QComboBox*>("booksPicker");
    const int studio = books->findText(QStringLiteral("Studio"));
    ASSERT_GE(studio, 0);
    books->setCurrentIndex(studio);
    // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so the
    // signal is sent by hand.
    Q_EMIT books->activated(studio);
    ASSERT_TRUE(settle([&] { return editor->header()->matchingProjects().size() == 1; }));

    QTest::keyClicks(editor->findChild<QLineEdit*>("projectSearchField"), QStringLiteral("harb"));
    QTest::keyClick(editor->findChild<QLineEdit*>("projectSearchField"), Qt::Key_Return);
    ASSERT_TRUE(editor) << "Return in the search chooses; it does not save";
    EXPECT_FALSE(shows("projectSearch"));
    EXPECT_TRUE(shows("movesLabel"));
    EXPECT_EQ(editor->findChild<QLabel*>("movesText")->text(),
              QStringLiteral("Moves to Studio when you save"));
    EXPECT_EQ(editor->findChild<QLabel*>("projectTitle")->text(), QStringLiteral("Port"));
    ASSERT_TRUE(checked());
    // In Studio the hours 9:00 to 10:00 run into the 9:30 to 10:00 session, so the conflict
    // appears once the project is chosen.
    EXPECT_EQ(editor->findChild<QLabel*>("problemText")->text(), kOneOverlap);
    EXPECT_FALSE(editor->findChild<QPushButton*>("saveButton")->isEnabled());

    // Reopening the search lists the target again; Cancel keeps the move.
    editor->findChild<QPushButton*>("changeProjectButton")->click();
    EXPECT_EQ(editor->header()->matchingProjects().size(), 1);
    editor->findChild<QPushButton*>("changeProjectButton")->click();
    EXPECT_TRUE(shows("movesLabel"));

    // An end of 9:15 lies before the target session's 9:30 start, which clears the conflict and
    // leaves the 15m named in the status.
    editor->findChild<QTimeEdit*>("toField")->setTime(QTime(9, 15));
    ASSERT_TRUE(checked());
    ASSERT_TRUE(editor->findChild<QPushButton*>("saveButton")->isEnabled());
    editor->findChild<QPushButton*>("saveButton")->click();
    ASSERT_TRUE(settle([&] { return model->status().has_value(); }));
    EXPECT_EQ(model->status()->text, QStringLiteral("Moved 15m to Studio."));
    EXPECT_EQ(model->store()->entry(entry.id), std::nullopt);
    // Opened anew to read what was really written. The session keeps its id in the new books and
    // takes the serial of the chosen project.
    EntryStore target(model->databasePath(kEditorStudio.id));
    ASSERT_TRUE(target.entry(entry.id));
    EXPECT_EQ(target.entry(entry.id)->projectSerial, QStringLiteral("S-9"));
    EXPECT_EQ(target.entry(entry.id)->endedAt, localTime(2026, 3, 4, 9, 15));
}

TEST_F(EntryEditorTest, TheHandInNoticeFollowsTheMove) {
    model->addAdministration(kEditorStudio);
    TimeEntry entry = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    Sheet fresh(*model, entry);
    EXPECT_FALSE(fresh.shows("uploadNotice"));

    // The mark is set on the copy given to the sheet and not saved, so the notice follows the
    // session being edited and not the store.
    entry.uploadedAt = localTime(2026, 3, 4, 10, 30);
    Sheet sheet(*model, entry);
    const auto notice = [&] { return sheet.text("uploadNoticeText"); };
    EXPECT_THAT(notice().toStdString(), ::testing::StartsWith("Already uploaded."));
    sheet.editor.header()->setSearchInId(kEditorStudio.id);
    sheet.editor.choose(kFacade);
    // Read before settled(): the notice changes with the choice itself and does not wait for the
    // overlap check.
    EXPECT_EQ(notice(), QStringLiteral("Already handed in by %1. It comes out of that timesheet "
                                       "at the next upload, and goes to Studio instead.")
                            .arg(model->administration().name));
    sheet.settled();
}

TEST_F(EntryEditorTest, ARunningSessionHasNoEndAndCannotChangeBooks) {
    // With other books added there would be something to pick, so a hidden picker below is down to
    // the running session.
    model->addAdministration(kEditorStudio);
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    ASSERT_TRUE(model->tracker()->current());
    Sheet sheet(*model, *model->tracker()->current());
    EXPECT_FALSE(sheet.shows("toRow"));
    EXPECT_EQ(sheet.problem(), std::nullopt);
    EXPECT_TRUE(sheet.canSave());
    sheet.openSearch();
    EXPECT_TRUE(sheet.shows("projectSearch"));
    EXPECT_FALSE(sheet.shows("booksPicker"));
}

TEST_F(EntryEditorTest, RemovingThePauseGivesItsTimeBackToTheDuration) {
    TimeEntry entry = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    // 3600 seconds less a pause of 600 leaves 3000, the 50m shown. Without the pause the full 1h
    // returns, while start and end stay as they are.
    entry.pausedSeconds = 600;
    model->store()->save(entry);
    Sheet sheet(*model, entry);
    ASSERT_TRUE(sheet.shows("pausedRow"));
    EXPECT_EQ(sheet.text("pausedValue"), QStringLiteral("10m"));
    EXPECT_EQ(sheet.text("durationValue"), QStringLiteral("50m"));

    sheet.part<QPushButton>("removePauseButton")->click();
    EXPECT_FALSE(sheet.shows("pausedRow"));
    EXPECT_EQ(sheet.text("durationValue"), QStringLiteral("1h"));
    EXPECT_EQ(sheet.editor.draft().pausedSeconds, 0);
    sheet.settled();
}

// Checks the height of the result list, filtering, what Return does without a match, and choosing
// by click.
TEST_F(EntryEditorTest, TheProjectSearchListsAtMostFourRowsAtATime) {
    QList<Project> projects;
    for (int i = 1; i <= 4; ++i)
        projects.append(
            {.serial = QStringLiteral("R-%1").arg(i), .name = QStringLiteral("Roof %1").arg(i)});
    projects.append({.serial = QStringLiteral("G-1"), .name = QStringLiteral("Garden")});
    addProjects(*model, projects);
    const TimeEntry entry = saved(localTime(2026, 3, 4, 9), localTime(2026, 3, 4, 10));
    Sheet sheet(*model, entry);
    sheet.openSearch();
    auto* field = sheet.part<QLineEdit>("projectSearchField");
    auto* results = sheet.part<QListView>("projectResults");

    struct Case {
        QString query;
        int rows;
        int height;
        Qt::ScrollBarPolicy scrolling;
    };
    // A row is 42 high: one match gives 42, four give 4 x 42 = 168, and the six of the empty
    // search stay at 168 and scroll. Six are the five projects added here plus the session's own.
    const Case cases[] = {
        {QStringLiteral("garden"), 1, 42, Qt::ScrollBarAlwaysOff},
        {QStringLiteral("roof"), 4, 168, Qt::ScrollBarAlwaysOff},
        // The session's own project (not among the listed ones) comes first.
        {QString(), 6, 168, Qt::ScrollBarAsNeeded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // Emptied and filled by key presses, so the filter runs as it does for a user. The empty
        // query types nothing and leaves the full list for the checks after the loop.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, c.query);
        EXPECT_EQ(results->model()->rowCount(), c.rows);
        EXPECT_EQ(results->height(), c.height);
        EXPECT_EQ(results->verticalScrollBarPolicy(), c.scrolling);
        EXPECT_EQ(sheet.shows("clearSearchButton"), !c.query.isEmpty());
    }
    EXPECT_EQ(sheet.editor.header()->matchingProjects().first().serial, kFacade.serial);

    QTest::keyClicks(field, QStringLiteral(" zzz"));
    EXPECT_FALSE(sheet.shows("projectResults"));
    EXPECT_EQ(sheet.text("projectsEmpty"), QStringLiteral("Nothing matches \u201C zzz\u201D."));
    // With nothing to choose, Return must neither close the search nor change the project.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(sheet.shows("projectSearch"));
    EXPECT_EQ(sheet.editor.draft().projectSerial, kFacade.serial);

    sheet.part<QToolButton>("clearSearchButton")->click();
    EXPECT_EQ(results->model()->rowCount(), 6);
    EXPECT_FALSE(sheet.shows("clearSearchButton"));

    // Choosing a row of the open books sets no move. The store lists Garden before the roofs.
    Q_EMIT results->clicked(results->model()->index(1, 0));
    EXPECT_FALSE(sheet.shows("projectSearch"));
    EXPECT_EQ(sheet.editor.draft().projectSerial, QStringLiteral("G-1"));
    EXPECT_EQ(sheet.editor.movingTo(), std::nullopt);
    EXPECT_FALSE(sheet.shows("movesLabel"));
}

TEST_F(EntryEditorTest, InternalTimeOffersNoChangeOfProject) {
    TimeEntry entry = TimeEntry::makeInternal(QStringLiteral("Admin"), QStringLiteral("Here"),
                                              localTime(2026, 3, 4, 9));
    // makeInternal is given a start but no end, so the end is set here to make it a finished
    // session.
    entry.endedAt = localTime(2026, 3, 4, 10);
    model->store()->save(entry);
    Sheet sheet(*model, entry);
    EXPECT_FALSE(sheet.shows("changeProjectButton"));
    EXPECT_EQ(sheet.text("projectTitle"), QStringLiteral("Admin"));
}

// Names too long for the header end in "…" on their one line, never cut through a letter;
// the labels still hold, and read out, the whole names.
TEST_F(EntryEditorTest, LongNamesInTheHeaderEndInAnEllipsisOnOneLine) {
    const Project project{
        .serial = QStringLiteral("P26099"),
        .name = QStringLiteral("Renovation of the east wing, its roof terraces and the courtyard"),
        .clientName = QStringLiteral("Harbour Lofts Development and Management Company")};
    addProjects(*model, {project});
    const TimeEntry entry = saveSession(*model, project, localTime(2026, 3, 4, 9), 3600);
    Sheet sheet(*model, entry);
    // Forces the layout now, since the widths compared below are not reliable before it has run.
    sheet.editor.layout()->activate();
    const std::pair<const char*, QString> parts[] = {{"projectTitle", project.clientName},
                                                     {"projectSubtitle", project.name}};
    for (const auto& [name, whole] : parts) {
        SCOPED_TRACE(name);
        auto* label = sheet.part<QLabel>(name);
        EXPECT_EQ(label->text(), whole);
        EXPECT_FALSE(label->wordWrap());
        // The property holds the shortened text as drawn, while text() keeps the whole name.
        const QString shown = label->property("shownText").toString();
        ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // Without its last character, the ellipsis, the drawn text must be an exact beginning of
        // the name.
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
        EXPECT_LT(label->geometry().right(), sheet.part<QWidget>("changeProjectButton")->x());
    }
}

} // namespace
} // namespace vok

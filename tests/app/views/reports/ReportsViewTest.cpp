// The Analytics screen on real models that share one temporary studio folder: some computers
// hand their hours in, another reads them back, shows them and exports them.

#include "../ScreenHarness.h"
#include "model/ModelHarness.h"

#include "../components/AccessibleTree.h"
#include "../components/FocusEvents.h"

#include "AdministrationRegistry.h"
#include "app/views/components/Ink.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/main/Screens.h"
#include "app/views/reports/DayChart.h"
#include "app/views/reports/ReportsBreakdown.h"
#include "app/views/reports/ReportsParts.h"
#include "app/views/reports/ReportsToolbar.h"
#include "app/views/reports/ReportsView.h"
#include "common/Printers.h"
#include "common/TestFiles.h"
#include "support/Uuid.h"
#include "sync/Timesheet.h"
#include "sync/TimesheetFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTest>
#include <gmock/gmock.h>

#include <future>

using namespace vok;
using namespace vok::testing;
using Kind = TimesheetPeriod::Kind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One session as a test states it; handIn turns it into a TimeEntry ending at start plus seconds.
// The tests fill it by position, so a change in the order of the fields would mix up the strings
// without a compile error.
struct Tracked {
    Instant start;
    double seconds;
    QString number;
    QString project;
    QString client;
    QString note;
};

// The fixture has three computers on one clock and one temporary folder. Ann's and Bo's models
// live just long enough to upload, so what the reading computer shows of them came through files
// in that folder. A test sets `model` first and then makes `view` on it.
class ReportsViewTest : public ::testing::Test, public ScreenHarness<ReportsView> {
protected:
    // The harness gets a function instead of a reference, since the view does not exist yet here
    // and some tests replace it. Asking for a part before a view is made would dereference null.
    ReportsViewTest()
        : ScreenHarness([this]() -> ReportsView& { return *view; }, MissingPart::fails) {}

    // Declared ahead of the clock and the computers, so it is constructed before them and
    // destroyed after them.
    EarlierJobsEnded ended;
    // All three computers are built with this one clock, so advancing it moves time for each of
    // them. It has to be declared before them, because members are initialized in order of
    // declaration.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    QTemporaryDir studio;
    Computer annsComputer{time}, bosComputer{time}, hereComputer{time};
    std::unique_ptr<AppModel> model; // the computer that reads the studio's hours
    // Declared after the model it refers to, so that it is also destroyed first when a test ends
    // early.
    std::unique_ptr<ReportsView> view;

    // The view goes before the model it was built on. The drain comes last, while the clock, the
    // folder and the computers are still there for anything the two left queued.
    void TearDown() override {
        view.reset();
        model.reset();
        VirtualTime::drain();
    }

    // A computer of the studio's books, handing in to `folder`.
    std::unique_ptr<AppModel> member(Computer& computer, const QString& person,
                                     std::optional<QString> folder = {}) {
        // The books are saved and made current before makeModel(), so the model starts on them and
        // does not have to switch. This changes the computer's stored defaults, and a model made
        // later on the same computer finds them too.
        AdministrationRegistry::saveAdministrations(
            {Administration{.id = QStringLiteral("studio"), .name = QStringLiteral("Studio")}},
            *computer.defaults);
        AdministrationRegistry::setCurrentAdministration(QStringLiteral("studio"),
                                                         *computer.defaults);
        auto member = computer.makeModel();
        member->settings()->setMachineName(person);
        // With no folder argument the member joins the shared temporary folder; a test passes a
        // path to get one that cannot be reached. Uploading is switched on last, once name and
        // folder are set.
        member->settings()->setSharedFolderPath(folder.value_or(studio.path()));
        member->settings()->setSharedSyncEnabled(true);
        return member;
    }

    // Tracks the sessions on a computer of the studio and hands them in; returns the person's
    // folder.
    QString handIn(Computer& computer, const QString& person, const QList<Tracked>& sessions) {
        // The local variable already hides the method of the same name within its own initializer,
        // hence `this->`.
        auto member = this->member(computer, person);
        for (const Tracked& s : sessions)
            member->store()->save(TimeEntry{.id = newUuidString(),
                                            .machineName = person,
                                            .startedAt = s.start,
                                            .endedAt = s.start + s.seconds,
                                            .projectSerial = s.number,
                                            .projectName = s.project,
                                            .clientName = s.client,
                                            .note = s.note,
                                            .createdAt = s.start,
                                            .updatedAt = s.start});
        // The upload is waited for here because the model is destroyed on return; from then on
        // only the files in the folder speak for this person.
        run(member->autoUploadNow());
        EXPECT_EQ(member->autoUploadError(), std::nullopt);
        // The person's folder is found by machine name and machine id together, so it must be
        // looked up while the model is still alive.
        return TimesheetFolder::existingFolder(studio.path(), member->settings()->machineName(),
                                               member->settings()->machineId());
    }

    // Ann hands in two March sessions and one of February; Bo only one of February, and his
    // March sheet is damaged.
    void handInTheStudiosHours() {
        // Ann's March adds up to 7200 + 3600 seconds, or 3h, over two projects and two clients;
        // her February is 1h. Every note is different, so a search for one of them matches a
        // single session.
        handIn(annsComputer, QStringLiteral("Ann Lee"),
               {{localTime(2026, 3, 2, 9), 7200, "P-100", "Harbour", "Acme", "facade"},
                {localTime(2026, 3, 3, 9), 3600, "P-200", "Kiosk", "Station", "roof"},
                {localTime(2026, 2, 10, 9), 3600, "P-100", "Harbour", "Acme", "plans"}});
        const QString bos =
            handIn(bosComputer, QStringLiteral("Bo Ng"),
                   {{localTime(2026, 2, 11, 9), 3600, "P-200", "Kiosk", "Station", "ramp"}});
        // Written after the upload, in place of any March sheet in Bo's folder: a quote that is
        // not closed and bytes that are not valid UTF-8. Since he tracked nothing in March, this
        // alone makes the month unreadable for him, while his February sheet stays intact.
        testfiles::writeFile(Timesheet::file(bos, month()), QByteArray("id,date\n\"\xff\xfe\x01"));
    }

    // Counted from the month of the virtual clock's starting time, March 2026, so month(-1) is
    // February.
    static TimesheetPeriod month(int offset = 0) {
        return TimesheetPeriod(Kind::month, kWednesdayMorning, TimesheetPeriod::calendar())
            .offset(offset);
    }
    static TimesheetPeriod week(int offset = 0) {
        return TimesheetPeriod(Kind::week, kWednesdayMorning, TimesheetPeriod::calendar())
            .offset(offset);
    }

    // The screen as the window shows it, once the read it started has ended.
    void open() {
        // Needs `model` to be set. The size is fixed so that layout and bar geometry are the same
        // in each run, and the view is shown because showing it is what starts the first read.
        view = std::make_unique<ReportsView>(*model);
        view->resize(965, 760);
        view->show();
        settleReads();
    }

    // The first drain lets a read that is merely queued begin; without it the flag could still be
    // false and the wait would end at once. The second lets the screen take in the result and
    // whatever followed from it. A failed assertion leaves this helper, not the calling test.
    void settleReads() {
        VirtualTime::drain();
        ASSERT_TRUE(settle([this] { return !model->isReadingStudio(); }));
        VirtualTime::drain();
    }

    // Goes through the "text" property, so labels, buttons and banners are read alike. A widget
    // without that property gives an empty string, which is kept apart from a part that was not
    // found.
    QString text(const char* name) const {
        QWidget* widget = part(name);
        return widget ? widget->property("text").toString() : QStringLiteral("<missing>");
    }
    // Returns from the first pass, so the first stack found is taken as the one that holds the
    // pages; without a stack the name is empty.
    QString currentPage() const {
        for (QStackedWidget* stack : view->findChildren<QStackedWidget*>())
            return stack->currentWidget()->objectName();
        return {};
    }
    // Qt ignores click() on a disabled button, so the check for enabled turns a click without
    // effect into a failure. It also waits for reads to end, and so cannot be used while
    // holdReads() keeps one waiting.
    void click(const char* name) {
        auto* button = part<QAbstractButton>(name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        settleReads();
    }
    // A real mouse press in the middle of the segment, which covers the picker's hit areas as
    // well. The view must be shown and laid out for the rectangle to mean anything.
    void choose(const char* picker, int index) {
        auto* segments = part<SegmentedPicker>(picker);
        QTest::mouseClick(segments, Qt::LeftButton, {}, segments->segmentRect(index).center());
        settleReads();
    }
    // The answer is queued before the action runs, because the dialog is asked during it. The old
    // status is cleared so that the wait ends on this export's message and not on the previous
    // one. An export that asks for no place leaves its answer in the queue.
    void exportBy(const char* item, const QString& path) {
        hereComputer.dialogs->answers.push_back(path);
        model->setStatus(std::nullopt);
        QAction* action = view->findChild<QAction*>(QLatin1String(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        ASSERT_TRUE(settle([this] { return model->status().has_value(); }));
    }
    // Value and label joined in the order of the screen, such as "3h tracked". A missing figure
    // becomes an empty string, so the others keep their places in the comparison.
    QStringList figures() const {
        QStringList list;
        for (const char* name :
             {"trackedFigure", "peopleFigure", "projectsFigure", "sessionsFigure"}) {
            auto* figure = part<FigureView>(name);
            list << (figure ? figure->value() + u' ' + figure->label() : QString());
        }
        return list;
    }
    QStringList breakdownTitles() const {
        QStringList titles;
        for (const reports::TotalRow& row : part<BreakdownList>("breakdownList")->rows())
            titles << row.total.title;
        return titles;
    }
    // The note of the failed state: its symbol, title and detail.
    QStringList failedNote() const {
        // An empty list means the page has no note at all; an empty first entry means the note is
        // there but has no symbol.
        auto* note = part("failedPage")->findChild<EmptyNote*>();
        if (!note)
            return {};
        auto* symbol = note->findChild<SymbolView*>(QStringLiteral("symbol"));
        return {symbol ? symbol->name() : QString(),
                note->findChild<QLabel*>(QStringLiteral("title"))->text(),
                note->findChild<QLabel*>(QStringLiteral("detail"))->text()};
    }
    // The point is in the chart's own coordinates. sendEvent delivers the move before it returns,
    // so the hovered day can be checked on the next line.
    static void hover(DayChart* chart, QPointF point) {
        QMouseEvent move(QEvent::MouseMove, point, chart->mapToGlobal(point), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }
    // Holds the studio folder's queue, so the next read waits until `release`.
    std::function<void()> holdReads() {
        // The promise and the task can be moved but not copied, while a std::function must be
        // copyable; shared pointers let the returned function hold both. The shared future can
        // likewise be copied into the waiting job.
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        auto hold = [opened] { opened.wait(); };
        auto held = std::make_shared<QCoro::Task<>>(model->studioQueue(studio.path())->run(hold));
        return [gate, held] {
            // The gate opens first and the job is waited for second; the other way round would
            // wait for a job that cannot end. Call it once, since a promise set a second time
            // throws.
            gate->set_value();
            run(std::move(*held));
        };
    }
};

TEST_F(ReportsViewTest, WithoutHoursToReadTheScreenSaysWhyAndHowToGetThem) {
    // A path inside the temporary folder that is not created, which stands for a drive that is not
    // mounted.
    const QString gone = studio.filePath(QStringLiteral("gone"));
    const QString question = QStringLiteral("externaldrive.badge.questionmark");
    const QString exclamation = QStringLiteral("externaldrive.badge.exclamationmark");
    const QString choose = QStringLiteral(
        "Choose one in Setup, Studio. Until then there is nothing shared to report on.");
    const QString unseen = QStringLiteral(
        "Nothing is wrong with anybody\u2019s hours. This computer just cannot see the drive.");
    // Each case holds a function instead of a finished model, so its books are set up when its
    // turn comes. The local books must come first: member() stores the studio's books in the same
    // computer's defaults.
    struct Case {
        const char* name;
        std::function<std::unique_ptr<AppModel>()> books;
        QStringList note;
    };
    const Case cases[] = {
        {"local books",
         [&] { return hereComputer.makeModel(); },
         {question, "Local is kept on this computer only.", choose}},
        {"no folder chosen",
         [&] {
             auto books = member(hereComputer, "Cem");
             books->settings()->setSharedFolderPath(QString());
             return books;
         },
         {question, "No studio folder chosen yet. Set one in Setup, Studio.", choose}},
        {"folder out of reach",
         [&] { return member(hereComputer, "Cem", gone); },
         {exclamation, "Cannot reach " + gone + ". Is the NAS mounted?", unseen}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous view refers to the model that the next line replaces, so it has to go
        // first.
        view.reset();
        model = c.books();
        open();
        EXPECT_EQ(currentPage(), "failedPage");
        EXPECT_EQ(failedNote(), c.note);
        EXPECT_EQ(view->subtitle(),
                  "Everyone\u2019s uploaded timesheets, read straight off the studio folder.");
        // There is nothing to export without a report, but reading again stays possible: it is the
        // way out once a folder is set or the drive is back.
        EXPECT_FALSE(part<QAbstractButton>("exportButton")->isEnabled());
        EXPECT_TRUE(part<QAbstractButton>("readAgainButton")->isEnabled());
    }
}

// A folder that nobody handed anything in to is read fine: an empty report, not a failure.
TEST_F(ReportsViewTest, AnEmptyFolderGivesAnEmptyReportAndNothingHeldSaysNothingUploaded) {
    model = member(hereComputer, "Cem");
    open();
    EXPECT_EQ(currentPage(), "reportPage");
    EXPECT_EQ(view->subtitle(), "Read from 0 people’s uploaded timesheets just now.");
    EXPECT_EQ(figures(), (QStringList{"0m tracked", "0 people", "0 projects", "0 sessions"}));
    // No hours means a peak of zero, so the chart is hidden instead of drawn as an empty axis.
    EXPECT_FALSE(shows("dayChart"));
    EXPECT_FALSE(shows("breakdownBox"));
    EXPECT_EQ(text("breakdownEmpty"), "Nothing in this period.");
    EXPECT_FALSE(shows("missingPeople"));
    EXPECT_FALSE(shows("unreadableFiles"));

    // A later read under way keeps the held report on screen.
    model->setIsReadingStudio(true);
    EXPECT_EQ(currentPage(), "reportPage");
    model->setIsReadingStudio(false);

    // Dropping the snapshot with no error and no read under way is set by hand here, since a read
    // of an empty folder ends in an empty report and does not lead to this page.
    model->setStudio(std::nullopt);
    EXPECT_EQ(currentPage(), "nothingPage");
    auto* note = part("nothingPage")->findChild<EmptyNote*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->findChild<QLabel*>(QStringLiteral("title"))->text(), "Nothing uploaded yet");
    EXPECT_EQ(view->subtitle(),
              "Everyone’s uploaded timesheets, read straight off the studio folder.");
    EXPECT_FALSE(part<QAbstractButton>("exportButton")->isEnabled());
}

TEST_F(ReportsViewTest, ReadsOnOpeningAndShowsTheStudiosHoursOfTheMonth) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    // Held before the view exists, because the view starts its read when it is shown. Otherwise
    // the read could end before the reading page is looked at.
    auto release = holdReads();
    view = std::make_unique<ReportsView>(*model);
    view->resize(965, 760);
    view->show();
    VirtualTime::drain();
    EXPECT_EQ(currentPage(), "readingPage");
    EXPECT_EQ(text("readingCaption"), "Reading the studio folder\u2026");
    EXPECT_FALSE(part<QAbstractButton>("readAgainButton")->isEnabled());
    release();
    settleReads();

    EXPECT_EQ(currentPage(), "reportPage");
    // The key joins the administration's id and the period's id; a change in either asks for
    // another read.
    EXPECT_EQ(view->readingKey(), "studio|2026-03");
    EXPECT_EQ(view->subtitle(), "Read from 2 people\u2019s uploaded timesheets just now.");
    EXPECT_EQ(text("periodTitle"), month().title());
    EXPECT_FALSE(shows("thisPeriodButton"));
    EXPECT_FALSE(shows("staleBanner"));
    // Just Ann's 2h and 1h count. Bo's damaged March sheet adds no person, project or session.
    EXPECT_EQ(figures(), (QStringList{"3h tracked", "1 person", "2 projects", "2 sessions"}));

    DayChart* chart = part<DayChart>("dayChart");
    ASSERT_TRUE(shows("dayChart"));
    ASSERT_EQ(chart->buckets().size(), 31);
    EXPECT_EQ(chart->spacing(), 3);
    EXPECT_EQ(chart->heading(), "Day by day");
    // Bars are indexed from 0, so bar 1 is March 2 with 2h, the peak, bar 2 is March 3 with half
    // of that, and bar 0 is March 1 with nothing.
    EXPECT_EQ(chart->barRect(1).height(), chart->barArea(1).height()) << "the peak fills it";
    EXPECT_DOUBLE_EQ(chart->barRect(2).height(), chart->barArea(2).height() / 2);
    EXPECT_EQ(chart->barRect(0).height(), 0);

    EXPECT_EQ(part<SectionLabel>("breakdownHeading")->text(), "PEOPLE");
    EXPECT_EQ(breakdownTitles(), QStringList{"Ann Lee"});
    EXPECT_TRUE(shows("missingPeople"));
    // Bo has a folder in the studio but no readable hours for March, so he is named here and his
    // file is named in the warning below.
    EXPECT_EQ(text("missingNames"), "Bo Ng");
    EXPECT_TRUE(shows("unreadableFiles"));
    EXPECT_EQ(text("unreadableFiles"), "1 file could not be read: 2026-03.csv. Those hours are "
                                       "missing from these figures.");
    EXPECT_TRUE(part<QAbstractButton>("exportButton")->isEnabled());

    // A minute later the subtitle says so at its next update.
    time->advance(120);
    // Passing time does not change the text by itself. Setting a query and clearing it again makes
    // the view update twice and ends with the subtitle that tells the age of the read.
    model->setStudioQuery(QStringLiteral("x"));
    model->setStudioQuery(QString());
    EXPECT_EQ(view->subtitle(), "Read from 2 people\u2019s uploaded timesheets 2 minutes ago.");
}

TEST_F(ReportsViewTest, SearchingAndGroupingWorkOnWhatWasReadWithoutReadingAgain) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    // Counting starts after open() has settled, so the screen's own first read is not included.
    auto reads = countSignal(*model, &AppModel::isReadingStudioChanged);
    auto* field = part<QLineEdit>("searchField");

    QTest::keyClicks(field, "roof");
    EXPECT_EQ(model->studioQuery(), "roof");
    // "roof" is the note of Ann's one-hour session on March 3, so this also shows that notes are
    // searched.
    EXPECT_EQ(view->subtitle(), "1 session matching \u201croof\u201d.");
    EXPECT_EQ(figures(), (QStringList{"1h tracked", "1 person", "1 project", "1 session"}));
    EXPECT_FALSE(shows("missingPeople")) << "the missing are not what was searched for";
    EXPECT_TRUE(shows("clearSearchButton"));

    field->setText(QStringLiteral("nowhere"));
    EXPECT_EQ(view->subtitle(), "0 sessions matching \u201cnowhere\u201d.");
    EXPECT_FALSE(shows("dayChart"));
    EXPECT_FALSE(shows("breakdownBox"));
    EXPECT_EQ(text("breakdownEmpty"), "Nothing matching \u201cnowhere\u201d in this period.");
    EXPECT_EQ(figures(), (QStringList{"0m tracked", "0 people", "0 projects", "0 sessions"}));

    // Blanks count every record but still hide the missing.
    field->setText(QStringLiteral(" "));
    EXPECT_EQ(view->subtitle(), "2 sessions matching \u201c \u201d.");
    EXPECT_FALSE(shows("missingPeople"));

    click("clearSearchButton");
    EXPECT_EQ(model->studioQuery(), QString());
    EXPECT_FALSE(shows("clearSearchButton"));
    EXPECT_TRUE(shows("missingPeople"));

    // The index is both the picker's segment and the place in allGroupings. Acme's 2h come before
    // Station's 1h, and sessions uploaded without a task share one row. People is last, so a
    // change back to the first choice is covered too.
    const struct {
        int index;
        const char* heading;
        QStringList titles;
    } groupings[] = {{1, "CLIENTS", {"Acme", "Station"}},
                     {2, "PROJECTS", {"P-100", "P-200"}},
                     {3, "TASKS", {"No task"}},
                     {0, "PEOPLE", {"Ann Lee"}}};
    for (const auto& g : groupings) {
        choose("groupingPicker", g.index);
        EXPECT_EQ(view->grouping(), reports::allGroupings[size_t(g.index)]);
        EXPECT_EQ(part<SectionLabel>("breakdownHeading")->text(), g.heading);
        EXPECT_EQ(breakdownTitles(), g.titles);
    }
    EXPECT_EQ(*reads, 0) << "typing and grouping never read the folder";

    // A screen made anew starts on People again.
    choose("groupingPicker", 2);
    // The new view is built before the assignment destroys the old one, so two views briefly share
    // the model.
    view = std::make_unique<ReportsView>(*model);
    // The grouping is kept by the view and not by the model, which is why it starts over while the
    // period and the query would not.
    EXPECT_EQ(view->grouping(), reports::Grouping::person);
    EXPECT_EQ(part<SegmentedPicker>("groupingPicker")->currentIndex(), 0);
}

// The toolbar's symbol buttons are heard by their help texts, the pickers by their titles.
TEST_F(ReportsViewTest, ScreenReadersHearTheToolbarByItsLabels) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    // A query has to be there for the clear button to show.
    part<QLineEdit>("searchField")->setText(QStringLiteral("roof"));
    const std::pair<const char*, QString> labels[] = {
        {"previousButton", "Previous month"},
        {"nextButton", "Next month"},
        {"periodPicker", "Period"},
        {"groupingPicker", "Group by"},
        {"searchField", "Search person, client, project, number or note"},
        {"clearSearchButton", "Clear the search"},
        {"readAgainButton", "Read the studio folder again"},
        {"exportButton", "Every session as a spreadsheet, or the totals as a page to hand on"},
    };
    for (const auto& [name, label] : labels)
        EXPECT_EQ(spoken(part(name)), label) << name;
}

// Tabbed to, a picker tells the reader its choice, checked; the arrows move the choice and the
// reader's focus with it.
TEST_F(ReportsViewTest, ThePickersSayTheirChoiceOnFocusAndAsTheArrowsMoveIt) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no accessibility here";
    model = member(hereComputer, "Cem");
    open();
    // Keyboard focus goes to the active window alone, so without this step the picker would take
    // no focus and nothing would be heard.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    FocusEvents heard;
    for (const char* name : {"periodPicker", "groupingPicker"}) {
        SCOPED_TRACE(name);
        auto* picker = part<SegmentedPicker>(name);
        // Looks at the last event, since it is the one a reader ends on. The two assertions of a
        // failed lookup would end this lambda and not the test.
        const auto saysChoice = [&] {
            ASSERT_FALSE(heard.heard().isEmpty());
            const FocusEvents::Heard& last = heard.heard().last();
            EXPECT_EQ(last.role, QAccessible::RadioButton);
            EXPECT_EQ(last.name, picker->titles()[picker->currentIndex()]);
            EXPECT_TRUE(last.checked);
            EXPECT_TRUE(last.focused);
        };
        picker->setFocus(Qt::TabFocusReason);
        VirtualTime::drain();
        saysChoice();
        // The period picker starts in the middle and goes 1, 2, 1, 0, 0; the grouping picker
        // starts at the left and goes 0, 1, 0, 0, 0. Both therefore meet the left end, where a key
        // press changes nothing.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}) {
            // With a reading's error on show, which a new period clears: the toolbar follows
            // that change too, before the new period is in place.
            model->setStudioError(QStringLiteral("The studio folder could not be read."));
            VirtualTime::drain();
            // Cleared after the error has been taken in, so that just what the key press causes is
            // counted.
            heard.clear();
            const int before = picker->currentIndex();
            QTest::keyClick(picker, key);
            VirtualTime::drain();
            if (picker->currentIndex() != before) {
                saysChoice();
                // One move is announced once: a toolbar that rebuilt or refocused the picker on
                // the way would be heard twice.
                EXPECT_EQ(heard.said().size(), 1) << heard.said().join(u',').toStdString();
            } else {
                EXPECT_TRUE(heard.heard().isEmpty()) << "at the end, nothing moved";
            }
        }
    }
}

TEST_F(ReportsViewTest, StepsAndKindsMoveThePeriodAndReadIt) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    auto* previous = part<QAbstractButton>("previousButton");
    auto* next = part<QAbstractButton>("nextButton");
    EXPECT_EQ(previous->toolTip(), "Previous month");
    EXPECT_EQ(next->toolTip(), "Next month");
    EXPECT_EQ(next->accessibleName(), "Next month");
    // The shown month holds the current time, and there is no stepping into the future.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());

    click("previousButton");
    EXPECT_EQ(model->studioPeriod(), month(-1)) << "the shown month was read";
    EXPECT_EQ(text("periodTitle"), month(-1).title());
    // February has one hour from Ann and one from Bo, on different projects.
    EXPECT_EQ(figures(), (QStringList{"2h tracked", "2 people", "2 projects", "2 sessions"}));
    EXPECT_FALSE(shows("missingPeople"));
    EXPECT_FALSE(shows("unreadableFiles")) << "Bo's damaged sheet is March's";
    EXPECT_TRUE(next->isEnabled());
    ASSERT_TRUE(shows("thisPeriodButton"));
    EXPECT_EQ(text("thisPeriodButton"), "This month");

    click("thisPeriodButton");
    EXPECT_EQ(model->reportPeriod(), month());
    EXPECT_FALSE(shows("thisPeriodButton"));
    EXPECT_FALSE(next->isEnabled());

    // The segments are week, month and year, at 0, 1 and 2; the screen starts on month.
    choose("periodPicker", 0);
    EXPECT_EQ(model->reportKind(), Kind::week);
    EXPECT_EQ(view->readingKey(), "studio|" + week().id());
    EXPECT_EQ(model->studioPeriod(), week());
    EXPECT_EQ(previous->toolTip(), "Previous week");
    EXPECT_EQ(part<DayChart>("dayChart")->buckets().size(), 7);
    // Two weeks back, then to month and to week again: each kind keeps the period it was left at,
    // so the week returns as week(-2) while the month is still the current one.
    click("previousButton");
    click("previousButton");
    choose("periodPicker", 1);
    EXPECT_EQ(model->reportPeriod(), month());
    choose("periodPicker", 0);
    EXPECT_EQ(model->reportPeriod(), week(-2)) << "the week shown before, not the current one";
    choose("periodPicker", 2);
    EXPECT_EQ(previous->toolTip(), "Previous year");
    EXPECT_EQ(next->toolTip(), "Next year");
    EXPECT_EQ(part<DayChart>("dayChart")->heading(), "Month by month");
    EXPECT_EQ(part<DayChart>("dayChart")->buckets().size(), 12);
    // The year takes in both months: Ann's 2h, 1h and 1h and Bo's 1h in February make 5h over four
    // sessions.
    EXPECT_EQ(figures(), (QStringList{"5h tracked", "2 people", "2 projects", "4 sessions"}));
}

// A read still running when the shown period moves ends for a period no longer shown: the
// shown one is read next, so its heading never stands over another period's empty figures.
TEST_F(ReportsViewTest, AReadThatEndsForAnotherPeriodIsFollowedByTheShownOne) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    auto release = holdReads();
    view = std::make_unique<ReportsView>(*model);
    view->show();
    VirtualTime::drain();
    ASSERT_TRUE(model->isReadingStudio());

    // Clicked directly, because click() would wait for a read that cannot end until release().
    part<QAbstractButton>("previousButton")->click();
    VirtualTime::drain();
    // The key moves with the shown period at once, although the read under way is still the one
    // for March.
    EXPECT_EQ(view->readingKey(), "studio|2026-02");
    release();
    settleReads();

    // studioPeriod() is the period that was read, not the one shown; the two agree again once the
    // second read is done.
    EXPECT_EQ(model->studioPeriod(), month(-1));
    EXPECT_EQ(text("periodTitle"), month(-1).title());
    EXPECT_EQ(figures(), (QStringList{"2h tracked", "2 people", "2 projects", "2 sessions"}));
}

TEST_F(ReportsViewTest, AFailedReReadKeepsTheReportAndSaysSo) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    const QString gone = studio.filePath(QStringLiteral("gone"));
    // The folder goes out of reach after a good read, so the next read fails while a report is
    // still held.
    model->settings()->setSharedFolderPath(gone);

    click("readAgainButton");
    EXPECT_EQ(currentPage(), "reportPage");
    ASSERT_TRUE(shows("staleBanner"));
    EXPECT_EQ(text("staleBanner"),
              "Showing what was last read, Cannot reach " + gone + ". Is the NAS mounted?");
    // These are the figures of the first read, untouched by the failure.
    EXPECT_EQ(figures(), (QStringList{"3h tracked", "1 person", "2 projects", "2 sessions"}));

    // Stepping keeps the error; changing the kind clears it.
    click("previousButton");
    EXPECT_TRUE(shows("staleBanner"));
    choose("periodPicker", 0);
    // choose() waits for the new read as well, so the cleared error is already replaced by the
    // same text from the second failure.
    EXPECT_EQ(model->studioError(), "Cannot reach " + gone + ". Is the NAS mounted?")
        << "read again for the week, and failed again";
    model->settings()->setSharedFolderPath(studio.path());
    click("readAgainButton");
    EXPECT_FALSE(shows("staleBanner"));
}

// A warning about the figures (hours that could not be read, a later read that failed) is
// heard as the figures come into sight and as it changes, not again for a read that leaves
// it as it was; Tab reaches it, scrolled into view, and the scroll area round the report is
// no stop of its own.
TEST_F(ReportsViewTest, AWarningAboutTheFiguresIsHeardAsTheyShowAndReachedByTab) {
    if (!FocusEvents::canHear())
        GTEST_SKIP() << "no platform accessibility";
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    const QString unreadable =
        "1 file could not be read: 2026-03.csv. Those hours are missing from these figures.";
    // Listening begins before the view is made, or the warning spoken at its first showing would
    // be missed.
    FocusEvents heard;
    view = std::make_unique<ReportsView>(*model);
    // A low window, so that the warning further down does not fit and has to be scrolled to when
    // Tab reaches it.
    view->resize(965, 300);
    view->show();
    settleReads();
    ASSERT_EQ(currentPage(), "reportPage");
    EXPECT_EQ(heard.messages(), QStringList{unreadable});

    click("readAgainButton");
    settleReads();
    EXPECT_EQ(heard.messages(), QStringList{unreadable}) << "read again, the same";

    const QString gone = studio.filePath(QStringLiteral("gone"));
    model->settings()->setSharedFolderPath(gone);
    click("readAgainButton");
    settleReads();
    const QString stale =
        "Showing what was last read, Cannot reach " + gone + ". Is the NAS mounted?";
    // The stale warning is new and is spoken; the one about unreadable hours still stands with the
    // same text and is not repeated.
    EXPECT_EQ(heard.messages(), (QStringList{unreadable, stale}));

    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    // From the first warning on, as Tab reaches it.
    part("staleBanner")->setFocus(Qt::TabFocusReason);
    QStringList stops;
    QWidget* reached = nullptr;
    // The walk ends when a name comes round again or focus is lost. The limit of 40 stops it if
    // neither happens.
    for (int tab = 0; tab < 40; ++tab) {
        QWidget* at = QApplication::focusWidget();
        if (!at || stops.contains(at->objectName()))
            break;
        stops << at->objectName();
        if (at->objectName() == QLatin1String("unreadableFiles")) {
            reached = at;
            auto* scroll = part<QScrollArea>("reportPage");
            // The warning's rectangle is moved into the viewport's coordinates, so being contained
            // in it means fully visible and not partly cut off.
            const QRect shown(at->mapTo(scroll->viewport(), QPoint(0, 0)), at->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(shown)) << "scrolled into view";
        }
        QTest::keyClick(at, Qt::Key_Tab);
    }
    EXPECT_FALSE(stops.contains(QStringLiteral("reportPage"))) << stops.join(u',').toStdString();
    EXPECT_TRUE(stops.contains(QStringLiteral("staleBanner"))) << stops.join(u',').toStdString();
    ASSERT_NE(reached, nullptr) << stops.join(u',').toStdString();
    QAccessibleInterface* read = QAccessible::queryAccessibleInterface(reached);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(QAccessible::Name), unreadable);

    // Away and back: the figures show again, and so do their warnings.
    view->hide();
    view->show();
    VirtualTime::drain();
    // Showing the figures again speaks both warnings, the stale one first, although neither text
    // has changed.
    EXPECT_EQ(heard.messages(), (QStringList{unreadable, stale, stale, unreadable}));
    EXPECT_EQ(heard.takeMessagesReadNow(), (QStringList{unreadable, stale, stale, unreadable}));
}

TEST_F(ReportsViewTest, AnotherAdministrationIsReadForItsCurrentMonth) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    // The query and the kind are both moved off their defaults, so that the checks after the
    // switch can show that each was reset.
    model->setStudioQuery(QStringLiteral("roof"));
    model->setReportKind(Kind::week);
    settleReads();

    const Administration other{.id = QStringLiteral("other"), .name = QStringLiteral("Other")};
    model->addAdministration(other);
    run(model->switchTo(other));
    settleReads();
    EXPECT_EQ(view->readingKey(), "other|2026-03");
    EXPECT_EQ(part<QLineEdit>("searchField")->text(), QString());
    // Segment 1 is month, so the week chosen before did not carry over to the other
    // administration.
    EXPECT_EQ(part<SegmentedPicker>("periodPicker")->currentIndex(), 1);
    EXPECT_EQ(currentPage(), "failedPage") << "its held hours went, and it has no folder";
    // value(1) is the note's title; unlike an index, it gives an empty string if the list is
    // empty.
    EXPECT_EQ(failedNote().value(1), "No studio folder chosen yet. Set one in Setup, Studio.");
}

TEST_F(ReportsViewTest, TheChartReadsOutTheBarUnderThePointer) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    DayChart* chart = part<DayChart>("dayChart");
    ASSERT_EQ(chart->buckets().size(), 31);
    EXPECT_EQ(chart->headerText(), "Point at a day for its total");

    hover(chart, chart->barArea(1).center());
    // The hovered day is kept as the start of the bar's bucket, here midnight on March 2, and not
    // as a bar index.
    ASSERT_EQ(view->hoveredDay(), localTime(2026, 3, 2));
    EXPECT_EQ(chart->headerText(), reports::readout(localTime(2026, 3, 2), 7200, Kind::month));
    EXPECT_EQ(chart->barOpacity(1), 1);
    EXPECT_EQ(chart->barOpacity(0), 0.55);

    // To the next bar, also across the gap between them.
    const QRectF next = chart->barArea(2);
    // One pixel left of the bar's area lies in the 3-point gap. The pointer then goes on to the
    // bar, which must be picked up as if there had been no gap.
    hover(chart, QPointF(next.left() - 1, next.center().y()));
    hover(chart, next.center());
    EXPECT_EQ(view->hoveredDay(), localTime(2026, 3, 3));
    EXPECT_EQ(chart->barOpacity(2), 1);
    // Bars before, between and at the far end are dimmed, so the previously hovered bar did not
    // stay lit.
    for (qsizetype i : {0, 1, 3, 30})
        EXPECT_EQ(chart->barOpacity(i), 0.55) << i;
    EXPECT_EQ(chart->barToolTip(2), reports::barReadout(localTime(2026, 3, 3), 3600, Kind::month));

    // The hovered day outlives a search; only the pointer takes it away.
    model->setStudioQuery(QStringLiteral("roof"));
    EXPECT_EQ(view->hoveredDay(), localTime(2026, 3, 3));
    // Sent by hand, since no real pointer is over the chart to leave it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(chart, &leave);
    EXPECT_EQ(view->hoveredDay(), std::nullopt);
    // With nothing hovered no bar is dimmed, so full opacity is the resting state and not a
    // highlight.
    EXPECT_EQ(chart->barOpacity(0), 1);
}

// A screen reader hears each bar by its date and time, and each breakdown row by its title,
// time and share.
TEST_F(ReportsViewTest, ScreenReadersHearEachBarAndEachRowOfTheBreakdown) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    DayChart* chart = part<DayChart>("dayChart");
    const QStringList names = accessibleChildren(chart);
    const QStringList times = accessibleChildren(chart, QAccessible::Description);
    // The chart's heading and its header line come first, followed by one child for each of
    // March's 31 days; bar i is therefore child i + 2.
    ASSERT_EQ(names.size(), 2 + 31);
    EXPECT_EQ(names.mid(0, 5),
              QStringList({"Day by day", "Point at a day for its total", "Sunday, March 1, 2026",
                           "Monday, March 2, 2026", "Tuesday, March 3, 2026"}));
    EXPECT_EQ(times.mid(2, 3), QStringList({"nothing tracked", "2h", "1h"}));
    // The header reads out the bar under the pointer.
    hover(chart, chart->barArea(1).center());
    // The header's child is asked for again after the hover, because its name has to follow the
    // pointer and not keep the hint.
    EXPECT_EQ(accessibleChildren(chart).value(1), chart->headerText());
    EXPECT_NE(chart->headerText(), "Point at a day for its total");

    const QStringList rows = accessibleChildren(part<BreakdownList>("breakdownList"));
    const QStringList shares =
        accessibleChildren(part<BreakdownList>("breakdownList"), QAccessible::Description);
    // Ann's is the only readable March sheet, so she is the one row and has the whole total.
    EXPECT_EQ(rows, QStringList({"Ann Lee, 2 projects"}));
    EXPECT_EQ(shares, QStringList({"3h, 100% of the total"}));
}

TEST_F(ReportsViewTest, BreakdownRowsDrawTheirShareAndTheLastHasNoDivider) {
    // The person's string also serves as the project number, so the same helper can give project
    // rows a title such as P-1. Internal records get no number.
    const auto record = [](const QString& person, double seconds, bool internal = false) {
        return StudioHours::Record{.id = newUuidString(),
                                   .person = person,
                                   .day = kWednesdayMorning,
                                   .seconds = seconds,
                                   .projectNumber = internal ? QString() : person,
                                   .clientName = QStringLiteral("Acme"),
                                   .isInternal = internal};
    };
    // The list is used alone, without a model or a screen, because it draws whatever rows it is
    // given.
    BreakdownList list;
    list.setRows(reports::breakdown({record("Ann", 7200), record("Bo", 3600), record("Cy", 0)},
                                    reports::Grouping::person));
    ASSERT_EQ(list.rows().size(), 3);
    // Both widths fit a full bar of 160: two thirds of it is 106.7 and one third is 53.3.
    EXPECT_NEAR(list.shareBarWidth(0), 106.7, 0.1);
    EXPECT_NEAR(list.shareBarWidth(1), 53.3, 0.1);
    EXPECT_EQ(list.shareBarWidth(2), 2) << "a row of nothing keeps a sliver";
    EXPECT_EQ(list.percentText(0), "67%");
    EXPECT_EQ(list.percentText(2), "0%");
    EXPECT_TRUE(list.hasDivider(0));
    EXPECT_TRUE(list.hasDivider(1));
    EXPECT_FALSE(list.hasDivider(2));
    // A person's name is set in a proportional face; the fixed pitch checked further down is for
    // project numbers.
    EXPECT_FALSE(QFontInfo(list.titleFont(0)).fixedPitch());

    // Four digits of hours are not cut short.
    list.setRows(reports::breakdown({record("Eva", 1093.5 * 3600)}, reports::Grouping::person));
    // 1093.5 hours read 1093h 30m. The text is measured in a digits font, so the column must grow
    // with its widest entry and not keep a fixed width.
    EXPECT_GE(list.durationWidth(),
              QFontMetrics(digitsFont(14.5, QFont::Medium)).horizontalAdvance("1093h 30m"));

    list.setRows(
        reports::breakdown({record("P-1", 60), record("", 60, true)}, reports::Grouping::project));
    // The internal row is titled with a word, yet it must have the same fixed-pitch face and
    // weight as the numbered row beside it.
    for (qsizetype i = 0; i < list.rows().size(); ++i) {
        EXPECT_TRUE(QFontInfo(list.titleFont(i)).fixedPitch())
            << list.rows()[i].total.title.toStdString();
        EXPECT_EQ(list.titleFont(i).weight(), QFont::DemiBold);
    }
}

TEST_F(ReportsViewTest, ExportsSaveTheShownRowsAndAPageThatShowsTheSameFigures) {
    handInTheStudiosHours();
    model = member(hereComputer, "Cem");
    open();
    QTemporaryDir out;

    // The sessions alone, of the search.
    model->setStudioQuery(QStringLiteral("roof"));
    const QString csv = out.filePath(QStringLiteral("rows.csv"));
    exportBy("exportRows", csv);
    EXPECT_EQ(model->status()->text, "Exported 1 session.");
    // The file must match the CSV of the rows on show byte for byte, and the two checks after it
    // tie those rows to the search.
    EXPECT_EQ(testfiles::readFile(csv), StudioHours::csv(model->studioRows()).toUtf8());
    EXPECT_THAT(testfiles::readFile(csv).toStdString(), HasSubstr("roof"));
    EXPECT_THAT(testfiles::readFile(csv).toStdString(), ::testing::Not(HasSubstr("facade")));
    EXPECT_EQ(hereComputer.dialogs->requests.back().suggestedName, "vok-2026-03-studio.csv");

    // A search that matches nothing asks for no place.
    model->setStudioQuery(QStringLiteral("nowhere"));
    // Remembered before the export, so the check below can tell that no dialog was opened at all.
    const size_t asked = hereComputer.dialogs->requests.size();
    exportBy("exportRows", csv);
    EXPECT_EQ(model->status()->text, "Nothing to export in " + month().title() + ".");
    EXPECT_EQ(hereComputer.dialogs->requests.size(), asked);
    // exportBy() queued an answer that was not used; left there, the next export would be saved
    // under the old path.
    hereComputer.dialogs->answers.clear();

    // The page of the whole month, read in a browser.
    model->setStudioQuery(QString());
    const QString html = out.filePath(QStringLiteral("month.html"));
    exportBy("exportPage", html);
    EXPECT_EQ(model->status()->text, "Saved month.html.");
    // A package is a folder, not a single file: it holds the page and the sessions, and the
    // sessions must equal the rows on screen.
    const QString package = out.filePath(QStringLiteral("package"));
    exportBy("exportPackage", package);
    EXPECT_EQ(model->status()->text, "Exported 2 sessions.");
    EXPECT_TRUE(QFileInfo::exists(package + QStringLiteral("/report.html")));
    EXPECT_EQ(testfiles::readFile(package + QStringLiteral("/sessions.csv")),
              StudioHours::csv(model->studioRows()).toUtf8());

    // The browser part comes last because a skip ends the test here; the checks on the exported
    // files have run by then.
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        GTEST_SKIP() << "node is missing: the page was not opened in a browser";
    QProcess browser;
    browser.start(node, {QStringLiteral(VOK_TEST_DATA "/../web/read-page.mjs"), html});
    // False also when the process could not be started, so both cases stop here. The three minutes
    // leave room for a slow browser start.
    ASSERT_TRUE(browser.waitForFinished(180'000));
    // The script uses exit code 77 to say that its browser library is missing, which skips the
    // test instead of failing it.
    if (browser.exitCode() == 77)
        GTEST_SKIP() << "playwright-core is missing: the page was not opened in a browser";
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    // Output that is not JSON gives an empty object. The list of failures would then look fine,
    // but the comparison of the figures below would fail.
    const QJsonObject seen = QJsonDocument::fromJson(browser.readAllStandardOutput()).object();
    EXPECT_EQ(seen[QStringLiteral("failures")].toArray(), QJsonArray());
    QStringList pageFigures;
    for (const QJsonValue& figure : seen[QStringLiteral("figures")].toArray())
        pageFigures << figure.toString();
    EXPECT_EQ(pageFigures, figures()) << "the page shows what the screen shows";
    // One bar for each day of March, as in the chart on screen.
    EXPECT_EQ(seen[QStringLiteral("bars")].toInt(), 31);
    EXPECT_EQ(seen[QStringLiteral("breakdown")].toArray(), QJsonArray({"Ann Lee"}));
}

TEST_F(ReportsViewTest, TheReportsSectionMakesThisScreen) {
    model = hereComputer.makeModel();
    std::unique_ptr<Screen> screen(makeScreen(MainWindowSection::reports, *model, nullptr));
    // Checks the concrete type, so a section wired to another screen fails here before its title
    // is compared.
    ASSERT_NE(dynamic_cast<ReportsView*>(screen.get()), nullptr);
    EXPECT_EQ(screen->title(), "Analytics");
    ASSERT_NE(screen->toolbar(), nullptr);
    EXPECT_EQ(screen->toolbar()->findChild<QLineEdit*>("searchField")->placeholderText(),
              "Search person, client, project, number or note");
    // The screen is destroyed here and not at the end of the test, so that the drain runs after it
    // is gone and while its model still exists.
    screen.reset();
    VirtualTime::drain();
}

// Squeezed below its full width, a picker gives each title its own room and keeps the
// dividers off the words; at full width the segments share one width.
TEST(SegmentedPickerTest, NarrowSegmentsHoldTheirTitlesAndTileThePicker) {
    // No title is chosen for its width alone: they differ in length, so equal shares of a narrow
    // picker would not suit all of them.
    SegmentedPicker picker({QStringLiteral("People"), QStringLiteral("Clients"),
                            QStringLiteral("Projects"), QStringLiteral("Tasks")});
    // The full width lets the segments be equally wide; the least width is the narrowest at which
    // the titles still fit. The widths tried lie above, at, between and at the bottom of the two.
    const int full = picker.sizeHint().width();
    const int least = picker.minimumSizeHint().width();
    ASSERT_LT(least, full);
    for (const int width : {full + 40, full, (full + least) / 2, least}) {
        picker.resize(width, picker.sizeHint().height());
        // The segments start 2 pixels in from the edge and end 2 pixels before the other one.
        int left = 2;
        for (int i = 0; i < 4; ++i) {
            const QRect segment = picker.segmentRect(i);
            EXPECT_EQ(segment.left(), left) << width << " " << i;
            // QRect's right() is the last pixel inside the rectangle, so the next segment has to
            // begin one further on; a gap or an overlap fails at the next turn.
            left = segment.right() + 1;
            const int title = QFontMetrics(picker.font()).horizontalAdvance(picker.titles()[i]);
            EXPECT_GT(segment.width(), title) << width << " " << i;
            if (width >= full) {
                // Whole pixels cannot always be divided evenly by four, so a difference of one is
                // allowed.
                EXPECT_LE(std::abs(segment.width() - picker.segmentRect(0).width()), 1);
            }
        }
        EXPECT_EQ(left, width - 2) << width;
    }
}

} // namespace

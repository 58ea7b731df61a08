/*
 * Checks that the main window and the model stay in step: tests set state on an AppModel and read
 * the sidebar, title, screen, footer and status line, or click a widget and read the model. The
 * fixture owns a bootstrapped model on virtual time and builds the window at its first use, so a
 * test can prepare projects or administrations beforehand. Where a result arrives later, a test
 * drains queued work or settles on a condition before it looks. Screens replaced by a section
 * change are deleted later, so tests that count them flush those deletions first. The tests of
 * Sections and of the connection tips need neither model nor window.
 */
#include "app/views/main/MainWindow.h"
#include "Settle.h"

#include "../components/AccessibleTree.h"
#include "app/views/components/Screen.h"
#include "app/views/main/Sections.h"
#include "app/views/main/SidebarFooter.h"
#include "app/views/panel/StatusLine.h"

#include "AdministrationRegistry.h"
#include "Fixtures.h"
#include "app/model/SerialQueue.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gmock/gmock.h>

#include <set>

namespace vok {
namespace {

using namespace vok::testing;

// An id is distinct from the title on screen: the section with the id "reports" is titled
// "Analytics", so looking a section up by its title must find nothing.
TEST(SectionsTest, IdsTitlesAndGroups) {
    // "Reports" differs from the accepted "reports" in case alone, so the match is exact. An empty
    // id gives no section rather than a default one.
    const std::pair<QString, std::optional<MainWindowSection>> ids[] = {
        {QStringLiteral("reports"), MainWindowSection::reports},
        {QStringLiteral("administrations"), MainWindowSection::administrations},
        {QStringLiteral("help"), MainWindowSection::help},
        {QStringLiteral("Analytics"), std::nullopt},
        {QStringLiteral("History"), std::nullopt},
        {QStringLiteral("Reports"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [id, section] : ids)
        EXPECT_EQ(Sections::fromId(id), section) << id.toStdString();
    // The round trip fails for a section whose id fromId does not know, and also when two sections
    // share an id, since fromId can return just one of them.
    for (const MainWindowSection section : allMainWindowSections)
        EXPECT_EQ(Sections::fromId(Sections::id(section)), section);
    EXPECT_EQ(Sections::title(MainWindowSection::reports), QStringLiteral("Analytics"));

    // A set counts distinct sections, so a section listed in two groups cannot hide one that is
    // missing.
    std::set<MainWindowSection> grouped;
    for (const auto section : Sections::hours)
        grouped.insert(section);
    for (const auto section : Sections::lists)
        grouped.insert(section);
    for (const auto section : Sections::setup)
        grouped.insert(section);
    // Four in hours, two in lists and four in setup. With the two headers these make the twelve
    // sidebar rows that the window tests expect.
    EXPECT_EQ(grouped.size(), 10u);
    EXPECT_FALSE(grouped.contains(MainWindowSection::help));
}

class MainWindowTest : public ::testing::Test {
protected:
    // Bootstrap has run before a test body starts, and therefore before the window first reads the
    // model.
    void SetUp() override {
        model = computer.makeModel();
        run(model->bootstrap());
    }

    // An empty string means that no row is highlighted, which is the expected state while Help
    // shows.
    QString selectedTitle() const {
        const auto items = window().sidebar()->selectedItems();
        return items.isEmpty() ? QString() : items.first()->text();
    }
    // The first call builds the window, also when it comes through selectedTitle() or line().
    // State that must exist when the window is constructed has to be set on the model before that.
    // The window is not shown here; tests that depend on visibility or focus call show()
    // themselves.
    MainWindow& window() const {
        if (!m_window)
            m_window = std::make_unique<MainWindow>(*model);
        return *m_window;
    }
    // Reads the text through the property system, so the caller needs no widget class. A widget of
    // that name must exist in the window and have a "text" property.
    QString line(const QString& name) const {
        return window().findChild<QWidget*>(name)->property("text").toString();
    }

    // Members are destroyed in reverse order: first the window, which was built on a reference to
    // the model, then the model, the computer and the time. Moving m_window above model would
    // leave the window with a dead model during its destruction.
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model;
    mutable std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, SidebarAndPaneFollowTheModelBothWays) {
    window().resize(1200, 800);
    window().show();
    EXPECT_EQ(selectedTitle(), QStringLiteral("History"));
    // History names the day it shows.
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Today"));

    // Rows in group order, with the two headers between the groups.
    QStringList rows;
    // Headers are list items too, so they take up row numbers: Search is row 1 and the header
    // "Lists" is row 4. The clicks further down rely on these indexes.
    for (int row = 0; row < window().sidebar()->count(); ++row)
        rows << window().sidebar()->item(row)->text();
    EXPECT_EQ(rows,
              QStringList({"History", "Search", "Analytics", "Deleted", "Lists", "Projects",
                           "Tasks", "Setup", "Personal", "Studio", "Administrations", "General"}));

    model->setWindowSection(MainWindowSection::studio);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Studio"));
    EXPECT_EQ(window().screen()->objectName(), QStringLiteral("studioScreen"));
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Studio"));
    // The page brings its own title; the pane does not repeat it.
    EXPECT_FALSE(window().findChild<QWidget*>(QStringLiteral("heading"))->isVisible());

    // Help has no row: nothing is highlighted while it shows.
    model->setWindowSection(MainWindowSection::help);
    // The highlight on Studio has to be cleared, not left behind from the section before.
    EXPECT_EQ(selectedTitle(), QString());
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Help"));
    EXPECT_TRUE(window().findChild<QWidget*>(QStringLiteral("heading"))->isVisible());
    EXPECT_EQ(window().findChild<QLabel*>(QStringLiteral("windowTitle"))->text(),
              QStringLiteral("Help"));

    // Choosing a row opens its section; a header cannot be chosen.
    QListWidget* sidebar = window().sidebar();
    // visualItemRect gives viewport coordinates, so the click is sent to the viewport and not to
    // the list widget itself.
    const QRect search = sidebar->visualItemRect(sidebar->item(1));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, search.center());
    EXPECT_EQ(model->windowSection(), MainWindowSection::search);
    const QRect lists = sidebar->visualItemRect(sidebar->item(4));
    QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {}, lists.center());
    // Both the section and the highlight must survive the click on the header: it opens nothing
    // and does not clear the selection either.
    EXPECT_EQ(model->windowSection(), MainWindowSection::search);
    EXPECT_EQ(selectedTitle(), QStringLiteral("Search"));
}

TEST_F(MainWindowTest, ScreenReadersListTheSidebarAndItsFooter) {
    // With a single administration the switcher stays hidden; a second one brings it into the
    // footer, where its label can be checked.
    model->addAdministration(
        Administration{.id = QStringLiteral("second"), .name = QStringLiteral("Second books")});
    window().show();
    VirtualTime::drain();
    EXPECT_EQ(accessibleChildren(window().sidebar()),
              QStringList({"History", "Search", "Analytics", "Deleted", "Lists", "Projects",
                           "Tasks", "Setup", "Personal", "Studio", "Administrations", "General"}));
    // The expected label takes the name from the model, so it holds whichever administration is
    // open.
    const std::pair<const char*, QString> footer[] = {
        {"helpButton", "Help"},
        {"administrationMenu", "Administration: " + model->administration().name},
    };
    for (const auto& [name, label] : footer)
        EXPECT_EQ(spoken(window().findChild<QWidget*>(QLatin1String(name))), label) << name;
}

TEST_F(MainWindowTest, SizesStopAtTheirLimits) {
    EXPECT_EQ(window().minimumSize(), QSize(900, 600));
    // The first widget of the splitter is the pane around the sidebar. At the smallest window
    // width of 900 and the widest sidebar of 320, at most 580 is left for the screen; a screen
    // that needs more has to cope with that.
    QWidget* sidebar = window().splitter()->widget(0);
    EXPECT_EQ(sidebar->minimumWidth(), 210);
    EXPECT_EQ(sidebar->maximumWidth(), 320);
}

// At the window's minimum size no toolbar control is narrower than its words, with long
// counts in the Projects filter.
TEST_F(MainWindowTest, AtTheSmallestSizeNoToolbarControlIsCut) {
    // Fifteen projects of one client, with serials 2026-101 to 2026-115, push the counts in the
    // filter to two digits.
    QList<Project> projects;
    for (int i = 0; i < 15; ++i)
        projects.append({.serial = QStringLiteral("2026-%1").arg(101 + i),
                         .name = QStringLiteral("Harbour offices, phase %1").arg(i + 1),
                         .clientName = QStringLiteral("Port Authority"),
                         .updatedAt = kWednesdayMorning,
                         .createdAt = kWednesdayMorning});
    addProjects(*model, projects);
    window().resize(900, 600);
    window().show();
    for (const MainWindowSection section : allMainWindowSections) {
        model->setWindowSection(section);
        // Finished background work can queue events, and handling those can start more work, so
        // the two waits alternate for several rounds before a width is measured.
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(vok::testing::settleWorkers());
            VirtualTime::drain();
        }
        // A screen may have no toolbar, in which case there is nothing to measure.
        QWidget* toolbar = window().screen()->toolbar();
        if (!toolbar)
            continue;
        for (const QAbstractButton* button : toolbar->findChildren<QAbstractButton*>()) {
            // Visibility is asked relative to the toolbar, so a button the toolbar hides on
            // purpose is left out. A button without text has no words to cut.
            if (!button->isVisibleTo(toolbar) || button->text().isEmpty())
                continue;
            // The size hint is the width the style wants for the whole label, so a narrower button
            // would cut or squeeze its words.
            EXPECT_GE(button->width(), button->sizeHint().width())
                << Sections::id(section).toStdString() << ": " << button->text().toStdString();
        }
    }
}

// A click handler may replace the very screen its control sits in. The old screen must therefore
// live until the handler has returned, and be gone once deferred deletions are processed.
TEST_F(MainWindowTest, AScreenThatOpensAnotherSectionOutlivesItsHandler) {
    window().show();
    // The footer's buttons stand for any control inside a screen that changes the section.
    auto* help = window().findChild<QToolButton*>(QStringLiteral("helpButton"));
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(model->windowSection(), MainWindowSection::help);
    // The accent follows the section: it is set while Help shows and cleared again when the badge
    // leads on to Studio.
    EXPECT_TRUE(help->property("accented").toBool());
    QTest::mouseClick(window().footer()->findChild<QWidget*>(QStringLiteral("connectionBadge")),
                      Qt::LeftButton);
    EXPECT_EQ(model->windowSection(), MainWindowSection::studio);
    EXPECT_FALSE(help->property("accented").toBool());
    // deleteLater() only queues the deletion. Without this flush the replaced screens would still
    // be children of the window and the count below would exceed one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window().findChildren<Screen*>().size(), 1);
}

TEST_F(MainWindowTest, ProjectsSearchPromptReadsWholeWhileTheToolbarHasRoom) {
    window().resize(1200, 800);
    window().show();
    model->setWindowSection(MainWindowSection::projects);
    auto* toolbar = window().findChild<QWidget*>(QStringLiteral("projectsToolbar"));
    ASSERT_TRUE(toolbar);
    auto* field = toolbar->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    // The prompt is measured in the field's own font. A field 200 wide, for example, passes with a
    // prompt of up to 196.
    const int prompt = field->fontMetrics().horizontalAdvance(field->placeholderText());
    // Within the field's own inner margins.
    EXPECT_LE(prompt, field->width() - 4) << field->width();
}

TEST_F(MainWindowTest, SettingsAndListPagesSitInOneReadingColumn) {
    // The width matters: with the sidebar at its widest, 320, a window of 1200 still leaves about
    // 880, enough for the column of 680. At 900 the column could not keep its full width.
    window().resize(1200, 800);
    window().show();
    for (const MainWindowSection section : {MainWindowSection::general, MainWindowSection::personal,
                                            MainWindowSection::tasks, MainWindowSection::deleted}) {
        const std::string name = Sections::id(section).toStdString();
        model->setWindowSection(section);
        VirtualTime::drain();
        auto* column = window().screen()->findChild<QWidget*>(QStringLiteral("readingColumn"));
        ASSERT_TRUE(column) << name;
        EXPECT_EQ(column->width(), 680) << name;
    }
}

// Hiding the screen that holds the focus hands it to the sidebar; that must neither pick a row
// nor open a second screen inside the first change.
TEST_F(MainWindowTest, HelpOpenedFromAFocusedControlIsTheOnlyScreen) {
    // A deleted session, so the Deleted screen has a row to focus.
    addProjects(*model, {kFacade});
    // The session has to be saved before it can be deleted; its id comes from the entry that
    // saveSession returns.
    model->store()->deleteEntry(saveSession(*model, kFacade, time->now() - 7200, 1800).id);
    window().resize(1200, 800);
    window().show();
    window().activateWindow();
    // Qt gives keyboard focus to a widget only in the active window, so focusing a control earlier
    // would prove nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // The screen's own first control that takes the focus, or its toolbar's; it has it now.
    const auto focusFirst = [](Screen* screen) -> QWidget* {
        QList<QWidget*> children = screen->findChildren<QWidget*>();
        // findChildren reaches descendants only, so the toolbar's controls are added separately in
        // case the toolbar sits outside the screen.
        if (screen->toolbar())
            children += screen->toolbar()->findChildren<QWidget*>();
        for (QWidget* child : children) {
            // The policy is tested as a bit: StrongFocus and WheelFocus contain TabFocus and
            // qualify, while ClickFocus and NoFocus do not.
            if (!child->isVisible() || !child->isEnabled() ||
                !(child->focusPolicy() & Qt::TabFocus))
                continue;
            child->setFocus(Qt::MouseFocusReason);
            // setFocus can be passed on to a focus proxy or have no effect, so a child counts only
            // when it really holds the focus. Otherwise the search goes on with the next one.
            if (QApplication::focusWidget() == child)
                return child;
        }
        return nullptr;
    };
    for (const MainWindowSection section : allMainWindowSections) {
        if (section == MainWindowSection::help)
            continue;
        const std::string name = Sections::id(section).toStdString();
        model->setWindowSection(section);
        VirtualTime::drain();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window())) << name;
        // A section with nothing to focus would make its round pass without testing the handover,
        // so that is a failure here.
        ASSERT_NE(focusFirst(window().screen()), nullptr) << name;

        model->setWindowSection(MainWindowSection::help);
        // Removes the replaced screen first, so any screen beyond the one for Help was opened by
        // mistake.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A sidebar that picked a row on receiving the focus would have written that row's section
        // back to the model.
        EXPECT_EQ(model->windowSection(), MainWindowSection::help) << name;
        const QList<Screen*> screens = window().findChildren<Screen*>();
        ASSERT_EQ(screens.size(), 1) << name;
        EXPECT_EQ(screens.first()->objectName(), QStringLiteral("helpScreen")) << name;
        // A list keeps its current item apart from its selection, and receiving the focus can set
        // the former alone, so both are checked.
        EXPECT_EQ(window().sidebar()->currentItem(), nullptr) << name;
        EXPECT_EQ(selectedTitle(), QString()) << name;
    }
}

TEST_F(MainWindowTest, FooterShowsTodayOrTheRunningClock) {
    addProjects(*model, {kFacade});
    EXPECT_EQ(line(QStringLiteral("trackerLine")), QStringLiteral("0m today"));
    EXPECT_EQ(line(QStringLiteral("trackerDetail")), QStringLiteral("Not tracking"));
    // The pointer is kept through start and pause, so the footer must update this widget in place
    // and not replace it.
    auto* symbol = window().findChild<QWidget*>(QStringLiteral("trackerSymbol"));

    run(model->start(kFacade));
    // 3599 seconds are the last moment shown as minutes and seconds. One second later, at 3600,
    // the line changes to hours, 1:00:00.
    time->advance(59 * 60 + 59);
    model->tracker()->reload();
    EXPECT_EQ(line(QStringLiteral("trackerLine")), QStringLiteral("59:59"));
    EXPECT_EQ(line(QStringLiteral("trackerDetail")), kFacade.name);
    EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("record.circle"));
    time->advance(1);
    model->tracker()->reload();
    EXPECT_EQ(line(QStringLiteral("trackerLine")), QStringLiteral("1:00:00"));

    model->tracker()->pause(time->now());
    // These thirty seconds fall within the pause, so the clock must still read 1:00:00 and not
    // 1:00:30.
    time->advance(30);
    model->tracker()->reload();
    EXPECT_EQ(symbol->property("symbol").toString(), QStringLiteral("pause.circle.fill"));
    EXPECT_EQ(line(QStringLiteral("trackerLine")), QStringLiteral("1:00:00"));
}

// History, Search and the settings act in the window, where the panel's line is out of sight.
TEST_F(MainWindowTest, TheWindowSaysWhatWasDoneWithItsUndo) {
    addProjects(*model, {kFacade});
    const TimeEntry session = saveSession(*model, kFacade, time->now() - 7200, 1800);
    model->tracker()->reload();
    window().resize(1000, 700);
    window().show();
    QWidget* line = window().statusLine();
    // findChild never returns the widget it is called on, so the status line's own name is
    // compared first. A part that does not exist counts as not shown.
    const auto shows = [&](const char* name) {
        auto* part = line->objectName() == QLatin1String(name)
                         ? line
                         : line->findChild<QWidget*>(QLatin1String(name));
        return part && part->isVisibleTo(&window());
    };
    // Looks the text widget up on every call, so the answer stays right if the line rebuilds its
    // contents between two messages.
    const auto said = [&] {
        auto* text = line->findChild<QWidget*>(QStringLiteral("statusText"));
        return text ? text->property("text").toString() : QString();
    };
    EXPECT_FALSE(shows("statusLine"));

    run(model->deleteEntries({session}));
    ASSERT_TRUE(shows("statusLine"));
    EXPECT_EQ(said(), model->status()->text);
    ASSERT_TRUE(shows("undoButton"));
    qobject_cast<QAbstractButton*>(line->findChild<QWidget*>(QStringLiteral("undoButton")))
        ->click();
    // Undo finishes later, so the test waits for the text to change before it asks the store for
    // the session. The confirmation itself offers no undo.
    ASSERT_TRUE(settle([&] { return said() == QStringLiteral("Restored."); }));
    EXPECT_TRUE(model->store()->entry(session.id).has_value());
    EXPECT_FALSE(shows("undoButton"));

    model->setStatus(StatusMessage::success(QStringLiteral("Exported 1 session.")));
    EXPECT_EQ(said(), QStringLiteral("Exported 1 session."));
    EXPECT_FALSE(shows("undoButton"));

    // A refusal stays said after its message has gone, as in the panel.
    refuseWrites(*model->store());
    run(model->deleteEntries({session}));
    // Copied now because the model drops its status when the time runs out, while the comparison
    // at the end still needs the words.
    const QString refused = model->status()->text;
    EXPECT_THAT(refused.toStdString(), ::testing::StartsWith("Could not delete"));
    // One second past the lifetime of a message. The model's status is then empty, yet the line
    // still shows the refusal, so it cannot simply mirror the model.
    time->advance(AppModel::statusSeconds + 1);
    VirtualTime::drain();
    EXPECT_EQ(model->status(), std::nullopt);
    EXPECT_TRUE(shows("statusLine"));
    EXPECT_EQ(said(), refused);
}

// A message, however long, is read whole in the window and leaves every section of the sidebar
// where it was: at every size down to the smallest, with the sidebar's foot at its fullest.
TEST_F(MainWindowTest, AMessageIsReadWholeAndTheSectionsStayInPlace) {
    QTemporaryDir folder;
    model->addAdministration(
        Administration{.id = QStringLiteral("second"), .name = QStringLiteral("Second books")});
    // Sharing with twelve peers seen, a second administration and a running session together fill
    // the footer, leaving the sections the least height.
    model->settings()->setSharedFolderPath(folder.path());
    model->settings()->setSharedSyncEnabled(true);
    SharedFolderSync::Summary busy;
    busy.peersSeen = 12;
    model->setShareSummary(busy);
    addProjects(*model, {kFacade});
    run(model->start(kFacade));
    window().show();
    QListWidget* sidebar = window().sidebar();
    QWidget* line = window().statusLine();

    const QString longest = QStringLiteral(
        "Could not hand in week 10: the studio folder "
        "/media/studio-nas/Projects/Marrowby and Tamwick/Timesheets/2026 refused the write "
        "(permission denied), and the monthly timesheet of March 2026 was left as it is because "
        "its row of 4 March could not be read. Vok tries again at the next pass.");
    // Three lengths: a short message, a long one and the long one twice over, so the line has to
    // grow by different amounts.
    const StatusMessage messages[] = {
        StatusMessage::success(QStringLiteral("Exported 1 session.")),
        StatusMessage::failure(longest),
        StatusMessage::failure(longest + u' ' + longest),
    };
    // Width decides how often the text wraps and height how much room is left, so narrow and low
    // windows are tried together and apart.
    const QSize sizes[] = {{900, 600}, {1280, 600}, {1200, 800}, {900, 1000}};
    for (const MainWindowSection section : allMainWindowSections) {
        model->setWindowSection(section);
        for (const QSize size : sizes) {
            window().resize(size);
            model->setStatus(std::nullopt);
            // The line must be gone and background work finished before the rows are measured;
            // otherwise the reference positions could already include a shift caused by the
            // previous message.
            ASSERT_TRUE(settle([&] { return !line->isVisible() && SerialQueue::isIdle(); }));
            QList<QRect> rows;
            for (int row = 0; row < sidebar->count(); ++row)
                rows << sidebar->visualItemRect(sidebar->item(row));
            for (const StatusMessage& message : messages) {
                const std::string what = QStringLiteral("%1 at %2×%3, %4 characters")
                                             .arg(Sections::id(section))
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(message.text.size())
                                             .toStdString();
                model->setStatus(message);
                auto* text = line->findChild<QWidget*>(QStringLiteral("statusText"));
                // heightForWidth gives the height the wrapped text needs at its present width;
                // anything lower would cut off lines. The layout may take a few rounds to get
                // there, hence the wait.
                ASSERT_TRUE(settle([&] {
                    return line->isVisible() &&
                           text->height() >= text->heightForWidth(text->width());
                })) << what;
                EXPECT_EQ(text->property("text").toString(), message.text) << what;
                // The whole line is inside the window, under the screen rather than over it.
                const QRect inWindow(line->mapTo(&window(), QPoint()), line->size());
                EXPECT_TRUE(window().rect().contains(inWindow)) << what;
                // QRect::bottom() is the last row inside the rectangle. A screen with top 0 and
                // height 500 ends at 499, so a line starting at 500 touches it without overlapping
                // and passes.
                EXPECT_LT(window().screen()->geometry().bottom(), line->geometry().top()) << what;
                for (int row = 0; row < sidebar->count(); ++row) {
                    EXPECT_EQ(sidebar->visualItemRect(sidebar->item(row)), rows[row]) << what;
                    // Unmoved rows are not enough: a viewport made shorter by the message could
                    // still hide the last of them.
                    EXPECT_TRUE(sidebar->viewport()->rect().contains(rows[row])) << what;
                }
                EXPECT_EQ(sidebar->verticalScrollBar()->value(), 0) << what;
            }
        }
    }
}

TEST(SidebarFooterTest, ConnectionTips) {
    EXPECT_EQ(SidebarFooter::connectionTip(Connection::reachable(2)),
              QStringLiteral("Projects are in step with the studio."));
    // The reason comes first, word for word, followed by the fixed assurance, so a reason should
    // be a complete sentence with its own full stop.
    EXPECT_EQ(SidebarFooter::connectionTip(Connection::unreachable(QStringLiteral("Gone."))),
              QStringLiteral("Gone. Time is still being tracked and saved on this computer."));
    EXPECT_EQ(
        SidebarFooter::connectionTip(Connection::localOnly()),
        QStringLiteral("Everything is saved here. Set up a studio folder to share projects."));
}

TEST_F(MainWindowTest, SwitcherShowsOnlyWithTwoAdministrations) {
    auto* switcher = window().findChild<QWidget*>(QStringLiteral("administrationSwitcher"));
    window().show();
    EXPECT_FALSE(switcher->isVisible());

    model->addAdministration(
        Administration{.id = QStringLiteral("second"), .name = QStringLiteral("Second books")});
    // The menu indexes below rest on there being exactly two: 0 and 1 are the books, 2 is the
    // separator and 3 is Manage.
    ASSERT_EQ(model->administrations().size(), 2);
    EXPECT_TRUE(switcher->isVisible());
    const QList<QAction*> items = window().footer()->administrationMenu()->actions();
    ASSERT_EQ(items.size(), 4); // two books, a separator, Manage
    // The order of the books is not assumed. The icon marks the open one, so exactly one of the
    // first two items has it, and the other is the one to switch to.
    const bool firstOpen = model->administrations()[0].id == model->administration().id;
    EXPECT_EQ(!items[0]->icon().isNull(), firstOpen);
    EXPECT_EQ(!items[1]->icon().isNull(), !firstOpen);
    items[3]->trigger();
    EXPECT_EQ(model->windowSection(), MainWindowSection::administrations);

    // Choosing the other books switches every screen to them.
    items[firstOpen ? 1 : 0]->trigger();
    // Switching finishes later, so the model is polled until the second books are open; the
    // button's accessible name is read after that.
    EXPECT_TRUE(settle([&] { return model->administration().id == QStringLiteral("second"); }));
    auto* button = window().findChild<QWidget*>(QStringLiteral("administrationMenu"));
    EXPECT_EQ(button->accessibleName(), QStringLiteral("Administration: Second books"));
}

// In a menu text a single ampersand marks a shortcut letter and is not drawn, so a name that
// contains one has to be escaped as "&&" to appear as typed.
TEST_F(MainWindowTest, TheSwitcherShowsAnAmpersandInANameAsTyped) {
    model->addAdministration(Administration{.id = QStringLiteral("second"),
                                            .name = QStringLiteral("Marrowby & Tamwick")});
    QStringList shown;
    // Unless set separately, iconText() is the action's text with the shortcut markers stripped,
    // so "&&" comes back as "&", the way a user reads it.
    for (QAction* action : window().footer()->administrationMenu()->actions())
        shown.append(action->iconText());
    EXPECT_TRUE(shown.contains(QStringLiteral("Marrowby & Tamwick")))
        << shown.join(u'|').toStdString();
}

} // namespace
} // namespace vok

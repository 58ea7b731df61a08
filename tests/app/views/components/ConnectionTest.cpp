/*
 * Checks the connection badge and the explanation panel against an AppModel whose sharing state
 * the tests set by hand. The fixture's model() writes administrations and settings to one
 * simulated computer, starts the model, waits for its first sharing pass to end and then clears
 * what that pass left behind. The tests change the model or its settings and read labels, buttons
 * and colours back from the widgets, most of them found by object name. What depends on a look at
 * the disk or on a sharing pass is awaited with settle(), the rest is expected at once.
 */
#include "app/views/components/ConnectionBadge.h"
#include "app/views/components/ConnectionInfo.h"
#include "app/views/components/HelpAnswer.h"
#include "app/views/components/HelpLink.h"
#include "app/views/components/Palette.h"
#include "app/views/main/SidebarFooter.h"

#include "AdministrationRegistry.h"
#include "common/Printers.h"
#include "model/ModelHarness.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;
using ::testing::ElementsAreArray;

const QString kStudioId = QStringLiteral("studio");

// Gives each test a fresh simulated computer and a temporary folder tree. A test can call model()
// several times: the models then share the computer's stored defaults and its workspace, and each
// call rewrites the administrations, the current one, the shared folder and the sharing switch.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so the tests can take it that the
        // share folder exists on disk.
        ASSERT_TRUE(root.isValid());
        folder = root.filePath(QStringLiteral("share"));
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // The books open on a computer: the built-in ones, or the studio's with sharing on or off.
    std::unique_ptr<AppModel> model(bool studio, bool sharing = true,
                                    const QList<Administration>& extra = {}) {
        // The built-in books go first and the studio's last, with any extra ones between them. The
        // tests that switch books pick them by first() and last(), so this order has to stay.
        QList<Administration> all{
            Administration{.id = QStringLiteral("default"), .name = QStringLiteral("Local")}};
        all += extra;
        if (studio)
            all.append(Administration{.id = kStudioId, .name = QStringLiteral("Studio")});
        // The list, the current administration and its settings must be stored before makeModel()
        // and bootstrap(), which open the books from these defaults. The settings are written
        // under the current id only, so the other books in the list get no shared folder here.
        AdministrationRegistry::saveAdministrations(all, *computer.defaults);
        const QString current = studio ? kStudioId : QStringLiteral("default");
        AdministrationRegistry::setCurrentAdministration(current, *computer.defaults);
        AppSettings settings(current, computer.defaults);
        settings.setSharedFolderPath(folder);
        settings.setSharedSyncEnabled(sharing);
        auto model = computer.makeModel();
        run(model->bootstrap());
        // The first pass of the sharing loop; then the state is the test's to set, from a
        // pass that answered and saw no one else.
        EXPECT_TRUE(settle([&] { return !model->isSharing(); }));
        // An empty summary counts as a pass that answered and saw nobody, which reads as ONLINE
        // for studio books. No summary at all (nullopt) would mean that no pass has answered yet,
        // which reads as CHECKING.
        model->setShareSummary(SharedFolderSync::Summary{});
        // With no time set, the panel leaves out its "Last checked" line; a test that wants the
        // line sets a time itself.
        model->setLastSharedAt(std::nullopt);
        // A status left by the start would make a later wait for has_value() succeed before the
        // button under test had done anything.
        model->setStatus(std::nullopt);
        return model;
    }

    // Searches at any depth and does not ask whether a label shows, so a hidden label of that name
    // would be in the result too.
    static QStringList texts(const QWidget& widget, const QString& name) {
        QStringList result;
        for (const QLabel* label : widget.findChildren<QLabel*>(name))
            result << label->text();
        return result;
    }

    // The titles of the action row's buttons that show, in order.
    static QStringList buttons(const ConnectionInfo& info) {
        QStringList result;
        // The order of the result is the order of these names, not the place of the buttons on
        // screen. isVisibleTo() asks whether a button would show if the panel did, so the panel
        // need not be shown first. A button that does not exist is passed over like a hidden one.
        for (const char* name : {"connectButton", "checkButton", "settingsButton", "helpButton"}) {
            const auto* button = info.findChild<QAbstractButton*>(QLatin1String(name));
            if (button && button->isVisibleTo(&info))
                result << button->text();
        }
        return result;
    }

    // Dereferences the label without a check: the panel must have one named "headline" in every
    // state.
    static QString headline(const ConnectionInfo& info) {
        return info.findChild<QLabel*>(QStringLiteral("headline"))->text();
    }

    // Members are built in this order and destroyed in reverse: the computer is made from the
    // clock, so `time` has to stay above it.
    EarlierJobsEnded earlier;
    std::shared_ptr<VirtualTime> time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    QTemporaryDir root;
    QString folder;
};

TEST_F(ConnectionTest, TheBadgeFollowsTheConnectionWithItsLabelTooltipAndColours) {
    // Starts from studio books with sharing off, the state that the first case expects without
    // changing anything.
    auto books = model(true, false);
    ConnectionBadge badge(*books);
    const QString reason = QStringLiteral("Cannot reach /srv/studio. Is the NAS mounted?");
    struct Case {
        const char* name;
        std::function<void()> change;
        QString label;
        QString toolTip;
        QString accessible;
        QColor dot;
        QColor ink;
    };
    // The cases run in order on one badge and build on each other. The third sets only a summary
    // because the second has turned sharing on, and the fourth adds an error while the summary
    // with two others is still set, so it also shows that an error outranks an earlier good pass.
    const Case cases[] = {
        {"sharing off", [] {}, "LOCAL",
         "On this computer. Everything is saved here. Set up a studio folder to share projects.",
         "LOCAL. Everything is saved here. Set up a studio folder to share projects.",
         Palette::secondary(), Palette::secondary()},
        {"sharing on, no pass answered yet",
         [&] {
             books->settings()->setSharedSyncEnabled(true);
             // Removes the empty summary that model() set; with it in place, turning sharing on
             // would count as answered and read ONLINE.
             books->setShareSummary(std::nullopt);
         },
         "CHECKING",
         "Studio folder · checking. Looking for the studio folder. Time is tracked and saved on "
         "this computer meanwhile.",
         "CHECKING. Looking for the studio folder. Time is tracked and saved on this computer "
         "meanwhile.",
         Palette::secondary(), Palette::secondary()},
        {"sharing on, two others seen",
         [&] { books->setShareSummary(SharedFolderSync::Summary{.peersSeen = 2}); }, "ONLINE",
         "Studio folder · 2 other computers. Projects are in step with the studio.",
         "ONLINE. Projects are in step with the studio.", Palette::done(), Palette::secondary()},
        {"a failed pass", [&] { books->setShareError(reason); }, "OFFLINE",
         "Studio folder unreachable. " + reason +
             " Time is still being tracked and saved on this computer.",
         "OFFLINE. " + reason + " Time is still being tracked and saved on this computer.",
         Palette::wrong(), Palette::wrong()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Read straight after the change with no event processing between, so the badge has to
        // follow the model's signals synchronously.
        EXPECT_EQ(badge.text(), c.label);
        EXPECT_EQ(badge.toolTip(), c.toolTip);
        EXPECT_EQ(badge.accessibleName(), c.accessible);
        EXPECT_EQ(ConnectionBadge::look(badge.connection()).dot, c.dot);
        EXPECT_EQ(ConnectionBadge::look(badge.connection()).ink, c.ink);
    }
    // The badge is still in the failed state of the last case, so its glow must be the error
    // colour, faded.
    EXPECT_EQ(ConnectionBadge::look(badge.connection()).glow,
              Palette::faded(Palette::wrong(), 0.7));
}

TEST_F(ConnectionTest, TheBadgeFollowsTheBooksOpenedBySwitching) {
    auto books = model(true);
    // One badge lives through both switches, so it must drop the settings of the books that were
    // closed and watch those of the books just opened.
    ConnectionBadge badge(*books);
    EXPECT_EQ(badge.text(), QStringLiteral("ONLINE"));
    run(books->switchTo(books->administrations().first()));
    EXPECT_EQ(badge.text(), QStringLiteral("LOCAL"));
    // The new books' settings are the ones watched now.
    run(books->switchTo(books->administrations().last()));
    // settings() is fetched again after the switch. LOCAL now comes from sharing being off in the
    // studio's books, while above it came from the built-in books.
    books->settings()->setSharedSyncEnabled(false);
    EXPECT_EQ(badge.text(), QStringLiteral("LOCAL"));
}

// Where the sidebar is too narrow for the label and the title on one line, the title goes
// under the label and wraps there: the badge is tall enough for every word of it.
TEST_F(ConnectionTest, TheSidebarShowsTheWholeTitleUnderTheLabelAtAnyWidth) {
    auto books = model(true);
    books->setShareSummary(SharedFolderSync::Summary{.peersSeen = 12});
    SidebarFooter footer(*books);
    footer.show();
    auto* badge = footer.findChild<ConnectionBadge*>(QStringLiteral("connectionBadge"));
    ASSERT_NE(badge, nullptr);
    const QString title = badge->connection().title();
    ASSERT_EQ(title, QStringLiteral("Studio folder · 12 other computers"));
    // The expected height is worked out here from the label's font, the title's font, the indent
    // and a gap of 3. If the badge changes how it draws any of these, the figures here must change
    // with it.
    const QFontMetrics label(uiFont(10, QFont::DemiBold));
    const QFontMetrics detail(uiFont(11));
    // The title starts where the label does, after the dot.
    const int indent = 16;
    for (const int width : {110, 150, 210}) {
        footer.resize(width, footer.heightForWidth(width));
        // Applies the new size to the children now; otherwise the layout would wait for the event
        // loop and the badge would still have its previous geometry.
        footer.layout()->activate();
        // The 1000 is only ample height to wrap in; the width decides the lines. A badge 94 wide
        // leaves 94 - 16 = 78 for the title.
        const QRect wrapped = detail.boundingRect(QRect(0, 0, badge->width() - indent, 1000),
                                                  Qt::AlignLeft | Qt::TextWordWrap, title);
        // Makes sure the case is the narrow one: a badge with room for its size hint would not
        // have to put the title on a line of its own.
        ASSERT_LT(badge->width(), badge->sizeHint().width()) << width;
        EXPECT_GE(badge->height(), label.height() + 3 + wrapped.height()) << width;
    }
}

TEST_F(ConnectionTest, AClickAnywhereOnAnInteractiveBadgeRunsItsActionAndAnInertOneIsNoButton) {
    auto books = model(false);
    for (const bool interactive : {true, false}) {
        SCOPED_TRACE(interactive);
        // Each round has its own window. The layout makes it the badge's parent, so it deletes the
        // badge at the end of the round, while the books outlive both.
        QWidget holder;
        auto* row = new QHBoxLayout(&holder);
        auto* badge = new ConnectionBadge(*books);
        badge->setShowsDetail(true);
        badge->setInteractive(interactive);
        row->addWidget(badge);
        holder.show();
        // The click below is sent to the native window and finds its widget by position, as a real
        // one does, so the window has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&holder));
        QSignalSpy clicks(badge, &QAbstractButton::clicked);
        // On the title, far from the dot.
        QTest::mouseClick(holder.windowHandle(), Qt::LeftButton, {},
                          badge->geometry().topRight() + QPoint(-3, badge->height() / 2));
        EXPECT_EQ(clicks.count(), interactive ? 1 : 0);
        EXPECT_EQ(badge->focusPolicy() != Qt::NoFocus, interactive);
    }
}

TEST_F(ConnectionTest, TheExplanationSaysWhatIsWrongAndOffersWhatHelps) {
    // Stands in for the directory where drives are mounted. It exists, but nothing named NAS is
    // created in it, so a path below media/NAS looks like one on a drive that is away.
    const QString volumes = root.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(volumes));
    const QString onDrive = volumes + QStringLiteral("/NAS/studio");
    const QString reason = QStringLiteral("Cannot reach the folder.");
    const QString tracking = QStringLiteral("Tracking carries on. Everything is saved on this "
                                            "computer and goes to the studio as soon as the "
                                            "folder is back.");
    // Begins with a space because it is appended to the sentence that counts the other computers.
    const QString inStep =
        QStringLiteral(" Projects arrive by themselves, and your hours go in every 10 minutes.");
    const QStringList studioButtons{"Check now", "Studio settings…", "More help"};
    const QStringList retryButtons{"Try again", "Studio settings…", "More help"};
    struct Case {
        const char* name;
        bool studio;
        bool sharing;
        std::function<void(AppModel&)> setUp;
        QString headline;
        QStringList lines;
        QStringList buttons;
    };
    const Administration otherStudio{.id = QStringLiteral("other"),
                                     .name = QStringLiteral("Bureau")};
    const auto unreachable = [&](const QString& path, const QString& address) {
        // Captures by value: `path` and `address` can refer to temporaries of the table below,
        // which are gone by the time the loop runs this function.
        return [=](AppModel& books) {
            books.setVolumes([volumes] { return Volumes({}, {volumes}, QString()); });
            books.settings()->setSharedFolderPath(path);
            books.settings()->setSharedVolumeAddress(address);
            // The error is set last, so the drives, the path and the address are already in place
            // when the panel reacts to it.
            books.setShareError(reason);
        };
    };
    const Case cases[] = {
        {"no pass answered yet",
         true,
         true,
         [](AppModel& books) { books.setShareSummary(std::nullopt); },
         "Looking for the studio folder",
         {"Vok has not heard back from the studio folder yet. Tracking carries on, and "
          "everything is saved on this computer."},
         studioButtons},
        {"nobody else yet",
         true,
         true,
         [](AppModel&) {},
         "Connected to the studio folder",
         {"No other computer has published to this folder yet."},
         studioButtons},
        {"one other, checked",
         true,
         true,
         [](AppModel& books) {
             books.setShareSummary(SharedFolderSync::Summary{.peersSeen = 1});
             // The harness's Wednesday morning reads as 11:00 AM, with a narrow no-break space
             // (U+202F) before AM, which an ordinary space in the expected text would not match.
             books.setLastSharedAt(kWednesdayMorning);
         },
         "Connected to the studio folder",
         {"In step with 1 other computer." + inStep, QStringLiteral("Last checked 11:00\u202FAM.")},
         studioButtons},
        {"three others",
         true,
         true,
         [](AppModel& books) { books.setShareSummary(SharedFolderSync::Summary{.peersSeen = 3}); },
         "Connected to the studio folder",
         {"In step with 3 other computers." + inStep},
         studioButtons},
        {"unreachable for no reason the disk shows",
         true,
         true,
         unreachable(folder, {}),
         "The studio folder cannot be reached",
         {reason, tracking},
         retryButtons},
        {"drive away, address known",
         true,
         true,
         unreachable(onDrive, QStringLiteral("SMB://nas.local/studio")),
         "The drive “NAS” is not connected",
         {"Connect it and Vok picks it up by itself.", tracking},
         {"Connect to NAS", "Try again", "Studio settings…", "More help"}},
        {"drive away, no address",
         true,
         true,
         unreachable(onDrive, QStringLiteral("/srv/x")),
         "The drive “NAS” is not connected",
         {"Connect it in the file manager with Go › Connect to Server, and Vok picks it up by "
          "itself.",
          tracking},
         retryButtons},
        {"folder moved",
         true,
         true,
         unreachable(root.filePath("gone"), {}),
         "The studio folder has moved",
         {"The drive is there, but " + root.filePath("gone") +
              " is not. It was moved or renamed. Choose it again in Studio settings.",
          tracking},
         retryButtons},
        {"the built-in books alone",
         false,
         true,
         [](AppModel&) {},
         "Local is kept on this computer",
         {"Hours and projects here never leave this computer. That is what this set of books is "
          "for.",
          "To hand hours in to a studio, add an administration for it and choose its folder on "
          "the NAS."},
         {"Administrations…", "More help"}},
        {"the built-in books beside a studio's",
         false,
         true,
         [&](AppModel& books) { books.addAdministration(otherStudio); },
         "Local is kept on this computer",
         {"Hours and projects here never leave this computer. That is what this set of books is "
          "for.",
          "Tracking for a studio? Switch to its administration with the name beside this."},
         {"Administrations…", "More help"}},
        {"studio books with sharing off",
         true,
         false,
         [](AppModel&) {},
         "No studio folder yet",
         {"Studio can share with the studio, but no folder is chosen, or sharing is off.",
          "Everything you track is kept on this computer until it is."},
         {"Choose the studio folder…", "More help"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row opens its books anew, so volumes, errors and added administrations of the row
        // before do not carry over.
        auto books = model(c.studio, c.sharing);
        ConnectionInfo info(*books, {});
        // Runs after the panel is built, so the rows test that an open panel follows the change,
        // not only that it starts out right.
        c.setUp(*books);
        // The disk is looked at off the main thread.
        settle([&] { return headline(info) == c.headline; });
        EXPECT_EQ(headline(info), c.headline);
        EXPECT_THAT(texts(info, QStringLiteral("line")), ElementsAreArray(c.lines));
        EXPECT_THAT(buttons(info), ElementsAreArray(c.buttons));
    }
}

TEST_F(ConnectionTest, TheButtonsOpenScreensConnectTheDriveAndCheckOutLoud) {
    auto books = model(true);
    std::vector<MainWindowSection> opened;
    ConnectionInfo info(*books, [&](MainWindowSection section) { opened.push_back(section); });
    auto* check = info.findChild<QAbstractButton*>(QStringLiteral("checkButton"));
    auto* settings = info.findChild<QAbstractButton*>(QStringLiteral("settingsButton"));

    // Plays a pass in progress by hand: while it lasts the button is renamed and disabled, so a
    // second check cannot be started from it.
    books->setIsSharing(true);
    EXPECT_EQ(check->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(check->isEnabled());
    books->setIsSharing(false);
    // Clicking a disabled button does nothing, so without this stop the wait below would run out
    // and hide the cause.
    ASSERT_TRUE(check->isEnabled());
    check->click();
    // Not quiet: the outcome of the pass reaches the status line.
    EXPECT_TRUE(settle([&] { return books->status().has_value(); }));
    settings->click();

    // The same button leads elsewhere once the built-in books are open: to the administrations
    // instead of the studio settings. The order in `opened` shows which click led where.
    run(books->switchTo(books->administrations().first()));
    settings->click();
    EXPECT_THAT(opened, ::testing::ElementsAre(MainWindowSection::studio,
                                               MainWindowSection::administrations));

    // A second model on the same computer, so the drive it asks for lands in the same
    // computer.workspace that is checked at the end.
    auto away = model(true);
    const QString volumes = root.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(volumes));
    away->setVolumes([volumes] { return Volumes({}, {volumes}, QString()); });
    away->settings()->setSharedFolderPath(volumes + QStringLiteral("/NAS/studio"));
    away->settings()->setSharedVolumeAddress(QStringLiteral("smb://nas.local/studio"));
    ConnectionInfo offline(*away, {});
    away->setShareError(QStringLiteral("Gone."));
    auto* connect = offline.findChild<QAbstractButton*>(QStringLiteral("connectButton"));
    // The button appears only after the look at the disk, away from the main thread, has found the
    // drive missing.
    ASSERT_TRUE(settle([&] { return connect->isVisibleTo(&offline); }));
    connect->click();
    EXPECT_THAT(computer.workspace->drives,
                ::testing::ElementsAre(QUrl(QStringLiteral("smb://nas.local/studio"))));
}

TEST_F(ConnectionTest, EveryButtonShowsWholeInAPanelTooNarrowForOneLine) {
    auto books = model(true);
    const QString volumes = root.filePath(QStringLiteral("media"));
    ASSERT_TRUE(QDir().mkpath(volumes));
    books->setVolumes([volumes] { return Volumes({}, {volumes}, QString()); });
    // "Studio Archive" is taken as the drive's name and goes into the connect button's text, which
    // makes that button wide and the row too long for 300 pixels.
    books->settings()->setSharedFolderPath(volumes + QStringLiteral("/Studio Archive/work"));
    books->settings()->setSharedVolumeAddress(QStringLiteral("smb://nas.local/archive"));
    ConnectionInfo info(*books, {});
    books->setShareError(QStringLiteral("Gone."));
    auto* connect = info.findChild<QAbstractButton*>(QStringLiteral("connectButton"));
    ASSERT_TRUE(settle([&] { return connect->isVisibleTo(&info); }));
    info.setFixedWidth(300);
    // The height is asked for at exactly this width, so it includes the extra rows that the
    // buttons wrap onto.
    info.resize(300, info.heightForWidth(300));
    info.show();
    for (const QAbstractButton* button : info.findChildren<QAbstractButton*>()) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_GE(button->width(), button->sizeHint().width());
        // geometry() is in the parent's coordinates, so this comparison holds for buttons that sit
        // directly in the panel.
        EXPECT_TRUE(info.rect().contains(button->geometry()));
    }
}

TEST_F(ConnectionTest, MoreHelpFoldsOutTheStatesAnswerWithoutItsButtons) {
    auto books = model(true);
    ConnectionInfo info(*books, {});
    auto* more = info.findChild<QAbstractButton*>(QStringLiteral("helpButton"));
    more->click();
    EXPECT_EQ(more->text(), QStringLiteral("Less"));
    // The pointer is kept across the change of state below: the panel gives this same answer
    // another topic instead of building a new one.
    auto* answer = info.findChild<HelpAnswer*>(QStringLiteral("helpAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->isVisibleTo(&info));
    EXPECT_EQ(answer->topic().id, QStringLiteral("handing-in"));
    // The panel has its own row of buttons, so the answer is folded out without a second one.
    EXPECT_EQ(answer->findChild<QWidget*>(QStringLiteral("actions")), nullptr);

    books->setShareError(QStringLiteral("Gone."));
    EXPECT_EQ(answer->topic().id, QStringLiteral("offline"));
    more->click();
    EXPECT_EQ(more->text(), QStringLiteral("More help"));
    // Folding in hides the answer and does not delete it, so the pointer can still be asked.
    EXPECT_FALSE(answer->isVisibleTo(&info));
}

} // namespace
} // namespace vok

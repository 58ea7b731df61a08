// Main jobs done with the keyboard alone, from the sidebar to the outcome in the store.
#include "app/views/history/EntryEditor.h"
#include "app/views/history/HistoryDayList.h"
#include "app/views/main/MainWindow.h"
#include "app/views/settings/DeletedList.h"

#include "../components/AccessibleTree.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

class KeyboardWalk : public ModelTest {
protected:
    void SetUp() override {
        run(model->bootstrap());
        addProjects(*model, {kFacade});
    }
    void TearDown() override {
        window.reset();
        model.reset();
    }

    void openWindow(MainWindowSection section) {
        model->setWindowSection(section);
        window = std::make_unique<MainWindow>(*model);
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        window->sidebar()->setFocus(Qt::TabFocusReason);
        VirtualTime::drain();
    }
    static QWidget* walkFocus() { return QApplication::focusWidget(); }
    static void walkPress(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* at = walkFocus();
        ASSERT_NE(at, nullptr);
        QTest::keyClick(at, key, modifiers);
        VirtualTime::drain();
    }
    // Tabs on until `wanted` has the focus; the names of the stops on the way, each of which
    // a reader must be able to say.
    QStringList tabTo(const QString& wanted) {
        QStringList chain;
        for (int i = 0; i < 40 && walkFocus() && walkFocus()->objectName() != wanted; ++i) {
            chain.append(walkFocus()->objectName());
            EXPECT_FALSE(spoken(walkFocus()).isEmpty()) << walkFocus()->objectName().toStdString();
            walkPress(Qt::Key_Tab);
        }
        EXPECT_TRUE(walkFocus() && walkFocus()->objectName() == wanted)
            << chain.join(u' ').toStdString();
        return chain;
    }
    void settleHistory() {
        ASSERT_TRUE(settle([this] { return !model->isReadingHistory(); }));
        VirtualTime::drain();
    }

    std::unique_ptr<MainWindow> window;
};

// Open History from the sidebar, step back to yesterday, open its session's editor, move
// its end an hour later and save: the store holds the new end.
TEST_F(KeyboardWalk, HistoryCorrectsYesterdaysSession) {
    const TimeEntry yesterday = saveSession(*model, kFacade, kWednesdayMorning - 86400, 3600);
    openWindow(MainWindowSection::search);
    ASSERT_EQ(walkFocus(), window->sidebar());
    walkPress(Qt::Key_Up);
    EXPECT_EQ(model->windowSection(), MainWindowSection::history);

    walkPress(Qt::Key_Left, Qt::ControlModifier);
    settleHistory();
    EXPECT_EQ(model->historyDay(), Calendar::current().startOfDay(yesterday.startedAt));

    tabTo(QStringLiteral("dayList"));
    auto* list = qobject_cast<HistoryDayList*>(walkFocus());
    ASSERT_NE(list, nullptr);
    // The card, unfolded, then its session, whose menu Return opens.
    walkPress(Qt::Key_Down);
    if (list->listModel()->kindOf(list->currentIndex()) != HistoryDayListModel::Kind::card)
        walkPress(Qt::Key_Down);
    ASSERT_EQ(list->listModel()->kindOf(list->currentIndex()), HistoryDayListModel::Kind::card);
    walkPress(Qt::Key_Return);
    walkPress(Qt::Key_Down);
    ASSERT_EQ(list->listModel()->kindOf(list->currentIndex()), HistoryDayListModel::Kind::session);
    walkPress(Qt::Key_Return);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_NE(menu->activeAction(), nullptr);
    EXPECT_TRUE(menu->activeAction()->text().startsWith(QStringLiteral("Edit")))
        << menu->activeAction()->text().toStdString();
    QTest::keyClick(menu, Qt::Key_Return);
    VirtualTime::drain();

    // The editor closes itself once it has saved.
    const QPointer<EntryEditor> editor = window->findChild<EntryEditor*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    const QStringList chain = tabTo(QStringLiteral("toField"));
    EXPECT_THAT(
        chain, ::testing::IsSupersetOf({QStringLiteral("dateField"), QStringLiteral("fromField")}));
    // Up raises the hour, the section Tab lands on; Return saves.
    walkPress(Qt::Key_Up);
    EXPECT_EQ(editor->draft().endedAt, yesterday.startedAt + 7200);
    walkPress(Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return !editor || !editor->isSaving(); }));
    VirtualTime::drain();
    const std::optional<TimeEntry> stored = model->store()->entry(yesterday.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->startedAt, yesterday.startedAt);
    EXPECT_EQ(stored->endedAt, yesterday.startedAt + 7200);
}

// Open Deleted from the sidebar, go to the deleted session and restore it with Return.
TEST_F(KeyboardWalk, DeletedRestoresASession) {
    const TimeEntry gone = saveSession(*model, kFacade, kWednesdayMorning - 7200, 1800);
    model->store()->deleteEntry(gone.id);
    openWindow(MainWindowSection::history);
    ASSERT_EQ(walkFocus(), window->sidebar());
    for (int step = 0; step < 3 && model->windowSection() != MainWindowSection::deleted; ++step)
        walkPress(Qt::Key_Down);
    ASSERT_EQ(model->windowSection(), MainWindowSection::deleted);

    tabTo(QStringLiteral("deletedList"));
    auto* list = qobject_cast<DeletedList*>(walkFocus());
    ASSERT_NE(list, nullptr);
    for (int step = 0; step < 3 && !list->sessions().isSession(list->currentIndex()); ++step)
        walkPress(Qt::Key_Down);
    ASSERT_TRUE(list->sessions().isSession(list->currentIndex()));
    walkPress(Qt::Key_Return);
    ASSERT_TRUE(settle([&] { return model->store()->entry(gone.id).has_value(); }));
    EXPECT_EQ(model->store()->entry(gone.id)->endedAt, gone.endedAt);
}

} // namespace
} // namespace vok

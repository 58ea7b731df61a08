// The main window's buttons from the keyboard: Return presses the focused one, as Space does,
// in every section, and the named ones do what a click does.
#include "app/views/components/KeyboardRules.h"
#include "app/views/main/MainWindow.h"
#include "app/views/main/Sections.h"
#include "app/views/settings/NewProjectSheet.h"

#include "Fixtures.h"
#include "Settle.h"
#include "common/Printers.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gmock/gmock.h>

#include <map>
#include <set>

namespace vok::testing {
namespace {

class MainWindowKeys : public ModelTest {
protected:
    MainWindowKeys() {
        run(model->bootstrap());
        addProjects(*model, {kFacade, kLibrary});
        saveSession(*model, kFacade, kWednesdayMorning - 7200, 3600);
    }
    ~MainWindowKeys() override {
        window.reset();
        model.reset();
    }

    // The window on `section`, active, with the focus in the sidebar unless the window put it
    // elsewhere itself.
    void openWindow(MainWindowSection section, bool inSidebar = true) {
        window.reset();
        model->setWindowSection(section);
        window = std::make_unique<MainWindow>(*model);
        window->resize(1200, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (inSidebar)
            window->sidebar()->setFocus(Qt::TabFocusReason);
        settleWorkers();
        VirtualTime::drain();
    }
    static QWidget* focus() { return QApplication::focusWidget(); }
    static QString describe(const QWidget* widget) {
        return widget
                   ? QLatin1String(widget->metaObject()->className()) + u'#' + widget->objectName()
                   : QStringLiteral("<none>");
    }
    // Presses Tab `count` times from where the focus is.
    static void tab(int count) {
        for (int i = 0; i < count && focus(); ++i)
            QTest::keyClick(focus(), Qt::Key_Tab);
    }
    struct Stop {
        QString name;
        QPointer<QWidget> widget;
    };
    // The stops of one round of Tab from the sidebar.
    QList<Stop> tabStops() {
        QList<Stop> stops;
        for (int presses = 0; presses < 80 && focus(); ++presses) {
            const bool seen = std::any_of(stops.cbegin(), stops.cend(),
                                          [](const Stop& stop) { return stop.widget == focus(); });
            if (seen && stops.last().widget != focus())
                break;
            if (!seen)
                stops.append({describe(focus()), focus()});
            QTest::keyClick(focus(), Qt::Key_Tab);
        }
        return stops;
    }
    // Whatever a press opened over the window: menus, sheets and dialogues.
    static void closeWhatOpened() {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible())
                dialog->reject();
        VirtualTime::drain();
    }

    std::unique_ptr<MainWindow> window;
};

// New project and the sidebar's LOCAL badge take Return as a click.
TEST_F(MainWindowKeys, ReturnOnNewProjectAndOnTheBadgeDoesWhatAClickDoes) {
    openWindow(MainWindowSection::projects);
    for (int i = 0; i < 40 && focus()->objectName() != QStringLiteral("newProjectButton"); ++i)
        tab(1);
    ASSERT_EQ(focus()->objectName(), QStringLiteral("newProjectButton"));
    QTest::keyClick(focus(), Qt::Key_Return);
    VirtualTime::drain();
    const auto sheets = window->findChildren<NewProjectSheet*>();
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.front()->isVisible());
    closeWhatOpened();

    openWindow(MainWindowSection::history);
    for (int i = 0; i < 60 && focus()->objectName() != QStringLiteral("connectionBadge"); ++i)
        tab(1);
    ASSERT_EQ(focus()->objectName(), QStringLiteral("connectionBadge"));
    QTest::keyClick(focus(), Qt::Key_Return);
    VirtualTime::drain();
    EXPECT_EQ(model->windowSection(), MainWindowSection::studio);
}

// However Search opens, what is typed next goes into its query.
TEST_F(MainWindowKeys, OpeningSearchPutsTheCursorInItsField) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"a click on its row",
         [this] {
             openWindow(MainWindowSection::history);
             QListWidget* sidebar = window->sidebar();
             for (int row = 0; row < sidebar->count(); ++row)
                 if (sidebar->item(row)->text() == Sections::title(MainWindowSection::search))
                     QTest::mouseClick(sidebar->viewport(), Qt::LeftButton, {},
                                       sidebar->visualItemRect(sidebar->item(row)).center());
         }},
        {"asked for from elsewhere (the panel, a help answer)",
         [this] {
             openWindow(MainWindowSection::general);
             model->setWindowSection(MainWindowSection::search);
         }},
        {"the window opening on it", [this] { openWindow(MainWindowSection::search, false); }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        model->setSearchQuery(QString());
        open();
        VirtualTime::drain();
        ASSERT_EQ(model->windowSection(), MainWindowSection::search);
        ASSERT_NE(focus(), nullptr);
        QTest::keyClicks(focus(), QStringLiteral("harb"));
        VirtualTime::drain();
        EXPECT_EQ(model->searchQuery(), QStringLiteral("harb")) << describe(focus()).toStdString();
    }
}

// Every button Tab reaches in every section presses once on Return, and nothing else does.
TEST_F(MainWindowKeys, ReturnPressesEveryFocusedButtonInEverySectionOnce) {
    int pressedButtons = 0;
    std::set<QString> sidebarPressed;
    for (const MainWindowSection section : allMainWindowSections) {
        SCOPED_TRACE(Sections::id(section).toStdString());
        openWindow(section);
        const QList<Stop> stops = tabStops();
        for (const Stop& stop : stops) {
            const QString& name = stop.name;
            if (stop.widget && !pressesOnReturn(stop.widget))
                continue;
            // The sidebar's buttons are the same in every section: pressed in the first.
            const bool sidebar =
                stop.widget && window->sidebar()->parentWidget()->isAncestorOf(stop.widget);
            if (sidebar && !sidebarPressed.insert(name).second)
                continue;
            if (model->windowSection() != section) {
                model->setWindowSection(section);
                VirtualTime::drain();
            }
            // Where the walk found it, or its namesake where a press made the screen anew.
            QPointer<QWidget> target = stop.widget;
            if (!target || !target->isVisible()) {
                target = nullptr;
                for (QWidget* widget : window->findChildren<QWidget*>())
                    if (!target && describe(widget) == name && widget->isVisible())
                        target = widget;
            }
            // A menu or a sheet the last press opened took the window's activity with it.
            QApplication::setActiveWindow(window.get());
            if (target)
                target->setFocus(Qt::TabFocusReason);
            QWidget* at = focus();
            ASSERT_EQ(describe(at), name);
            if (!pressesOnReturn(at))
                continue;
            SCOPED_TRACE(name.toStdString());
            ++pressedButtons;
            std::map<QString, int> clicks;
            QObject listening;
            for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
                QObject::connect(button, &QAbstractButton::clicked, &listening,
                                 [&clicks, name = describe(button)] { ++clicks[name]; });
            // A button with a menu opens it and waits: close it as soon as it is up.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [] {
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
            });
            closer.start(0);
            QTest::keyClick(at, Qt::Key_Return);
            closer.stop();
            settleWorkers();
            VirtualTime::drain();
            closeWhatOpened();
            EXPECT_EQ(clicks[name], 1);
            for (const auto& [other, count] : clicks)
                EXPECT_TRUE(other == name || count == 0) << "also pressed " << other.toStdString();
        }
    }
    EXPECT_GT(pressedButtons, 20);
}

} // namespace
} // namespace vok::testing

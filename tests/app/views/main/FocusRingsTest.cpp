// Every button the keyboard reaches shows a clearly visible ring while it has the focus, in
// light and dark: in every section of the main window, in the panel's faces and on every step
// of the welcome. The sheets' buttons are checked where their keys are (SheetKeysTest).
#include "app/views/main/MainWindow.h"
#include "app/views/main/Welcome.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/PanelState.h"
#include "app/views/panel/TrackerPopover.h"

#include "../components/FocusRing.h"
#include "../components/TabChain.h"
#include "Fixtures.h"
#include "app/views/components/Palette.h"
#include "model/ModelHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QTest>
#include <gmock/gmock.h>

namespace vok::testing {
namespace {

// Gathers its findings instead of failing at the first one: lookAt adds to the two members below,
// and the test judges them once all windows have been visited.
class FocusRings : public ModelTest {
protected:
    FocusRings() {
        run(model->bootstrap());
        // With two projects and a saved session, the screens are not looked at with empty books.
        addProjects(*model, {kFacade, kLibrary});
        saveSession(*model, kFacade, kWednesdayMorning - 7200, 3600);
    }
    ~FocusRings() override { model.reset(); }

    // The buttons among them that show no ring, as "where class#name: what was measured".
    void lookAt(QWidget& window, const QString& where) {
        const QList<QWidget*> stops = TabChain::stops(window, &VirtualTime::drain);
        // The ring check needs a second widget to hold the focus. With a single stop, first and
        // last would be the same widget.
        EXPECT_GT(stops.size(), 1) << where.toStdString();
        for (QWidget* stop : stops) {
            // Fields and lists are passed over, though they can still serve as the other widget
            // below.
            if (!qobject_cast<QAbstractButton*>(stop))
                continue;
            ++buttons;
            // The first stop is paired with the last, the others with the first: for A, B and C
            // that gives A with C, B with A and C with A.
            QWidget* other = stop == stops.first() ? stops.last() : stops.first();
            const QString problem = FocusRing::problem(stop, other);
            if (!problem.isEmpty())
                without << where + u' ' + QLatin1String(stop->metaObject()->className()) + u'#' +
                               stop->objectName() + QStringLiteral(": ") + problem;
        }
    }

    int buttons = 0;
    QStringList without;
};

TEST_F(FocusRings, EveryButtonTabReachesShowsItsRingInLightAndDark) {
    const QPalette light = QApplication::palette();
    // The palette belongs to the whole application, so it is put back however the test ends, or
    // later tests would run in dark.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? Palette::darkPalette() : light);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const MainWindowSection section : allMainWindowSections) {
            // The section is set before the window is built, so a new window opens on it.
            model->setWindowSection(section);
            MainWindow window(*model);
            window.resize(1200, 800);
            lookAt(window, look + QStringLiteral(" section ") + QString::number(int(section)));
        }
        {
            std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
            lookAt(*panel, look + QStringLiteral(" panel, idle"));
            run(model->start(kFacade));
            VirtualTime::drain();
            lookAt(*panel, look + QStringLiteral(" panel, running"));
            // Both faces are opened together, so one round of Tab covers the buttons of the
            // question and of the new project.
            panel->state().setConfirmingCancel(true);
            panel->state().setAddingProject(true);
            VirtualTime::drain();
            lookAt(*panel, look + QStringLiteral(" panel, asking and adding"));
            // The dark round uses the same model and has to find the panel idle again.
            run(model->stop());
        }
        Welcome welcome(*model);
        // Looks first and presses Continue after, so step 0 is included. The press on the last
        // step may close the welcome, and then there is nothing further to look at.
        for (int step = 0; step < 4; ++step) {
            lookAt(welcome, look + QStringLiteral(" welcome step ") + QString::number(step));
            welcome.findChild<QAbstractButton*>(QStringLiteral("continueButton"))->click();
            VirtualTime::drain();
            if (!welcome.isVisible())
                break;
        }
    }
    // Guards against an empty success: if Tab reached no buttons, the list of failures would be
    // empty too.
    EXPECT_GT(buttons, 100);
    EXPECT_EQ(without.join(u'\n').toStdString(), "");
}

} // namespace
} // namespace vok::testing

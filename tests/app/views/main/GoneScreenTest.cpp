// A screen whose section closed lives on until the event loop deletes it (under a menu's or a
// dialog's own loop, for as long as that runs): from the moment it goes it hears nothing of
// the clock or the model, runs no timer and tells readers nothing.
#include "app/views/components/Screen.h"
#include "app/views/main/MainWindow.h"

#include "../components/NameChanges.h"
#include "model/ModelHarness.h"

#include <QPointer>
#include <QTimer>
#include <gmock/gmock.h>

namespace vok {
namespace {

using namespace vok::testing;

const Project kGoneProject{.serial = QStringLiteral("P26014"),
                           .name = QStringLiteral("Facade renovation"),
                           .clientName = QStringLiteral("Harbour Lofts")};

TEST(GoneScreen, NeitherTicksNorSpeaksOnceItsSectionCloses) {
    EarlierJobsEnded earlier;
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    std::unique_ptr<AppModel> model = computer.makeModel();
    run(model->bootstrap());
    addProjects(*model, {kGoneProject});
    saveSession(*model, kGoneProject, kWednesdayMorning - 2 * 3600, 3600);
    run(model->start(kGoneProject));
    model->setWindowSection(MainWindowSection::history);
    auto window = std::make_unique<MainWindow>(*model);
    window->resize(1200, 800);
    window->show();
    VirtualTime::drain();
    const auto minutes = [&](int count) {
        for (int second = 0; second < 60 * count; ++second) {
            time->advance(1);
            model->tracker()->reload();
            VirtualTime::drain();
        }
    };
    const QPointer<Screen> history = window->screen();
    ASSERT_NE(history, nullptr);
    // Shown, its subtitle counts up with the running session.
    const QString shownSubtitle = history->subtitle();
    minutes(2);
    ASSERT_NE(history->subtitle(), shownSubtitle);

    // Changed from outside any event loop's turn, the old screen waits to be deleted.
    model->setWindowSection(MainWindowSection::reports);
    VirtualTime::drain();
    ASSERT_NE(history, nullptr);
    ASSERT_NE(window->screen(), history);
    const QString goneSubtitle = history->subtitle();
    NameChanges names;
    minutes(2);
    EXPECT_EQ(history->subtitle(), goneSubtitle);
    EXPECT_FALSE(names.heardFrom(history)) << names.heard().join(u'\n').toStdString();
    for (const QTimer* timer : history->findChildren<QTimer*>())
        EXPECT_FALSE(timer->isActive()) << timer->parent()->objectName().toStdString();
    window.reset();
    model.reset();
}

} // namespace
} // namespace vok

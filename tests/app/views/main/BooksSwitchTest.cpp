/*
 * Runs one scenario over a table of views: build the view on the first books, switch the model to
 * another administration, then ask whether the view's signal connections moved along. The model's
 * tracker and settings stand for the books. A view is judged as a whole tree, so it doesn't matter
 * which of its parts does the listening.
 */
#include "app/views/history/HistoryView.h"
#include "app/views/main/MainWindow.h"
#include "app/views/panel/TrackerPopover.h"
#include "app/views/search/SearchView.h"
#include "app/views/settings/GeneralSettings.h"
#include "app/views/settings/PersonalSettings.h"
#include "app/views/settings/ProjectSettings.h"
#include "app/views/settings/StudioSettings.h"

#include "model/ModelHarness.h"

#include <gmock/gmock.h>

#include <functional>
#include <memory>

namespace vok {
namespace {

using namespace vok::testing;

const Administration kStudio{.id = QStringLiteral("studio-1"), .name = QStringLiteral("Studio")};

// Whether anything in the view's tree still listens to `sender`. Breaks what it finds.
bool listensTo(QObject* sender, QWidget& view) {
    // QObject::disconnect returns true when it broke a connection, which answers the question.
    // Asking again about the same pair therefore gives false.
    bool found = QObject::disconnect(sender, nullptr, &view, nullptr);
    // The disconnect stands left of the ||, so it still runs for the remaining parts after a hit.
    for (QObject* part : view.findChildren<QObject*>())
        found = QObject::disconnect(sender, nullptr, part, nullptr) || found;
    return found;
}

// A view made before a switch of books hears the new books and nothing of the old ones, which
// may live on in a job still running.
TEST(BooksSwitchTest, EveryViewMovesToTheNewBooksAndLetsTheOldOnesGo) {
    const std::pair<const char*, std::function<std::unique_ptr<QWidget>(AppModel&)>> views[] = {
        {"History", [](AppModel& m) { return std::make_unique<HistoryView>(m); }},
        {"Search", [](AppModel& m) { return std::make_unique<SearchView>(m); }},
        {"Projects", [](AppModel& m) { return std::make_unique<ProjectSettings>(m); }},
        {"General", [](AppModel& m) { return std::make_unique<GeneralSettings>(m, nullptr); }},
        {"Studio", [](AppModel& m) { return std::make_unique<StudioSettings>(m); }},
        {"Personal", [](AppModel& m) { return std::make_unique<PersonalSettings>(m); }},
        {"main window", [](AppModel& m) { return std::make_unique<MainWindow>(m); }},
        {"panel", [](AppModel& m) { return std::make_unique<TrackerPopover>(m); }},
    };
    // The switch changes the model and listensTo cuts connections, so every view gets a computer
    // and a model of its own.
    for (const auto& [name, make] : views) {
        SCOPED_TRACE(name);
        EarlierJobsEnded earlier;
        auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
        Computer computer(time);
        auto model = computer.makeModel();
        run(model->bootstrap());
        model->addAdministration(kStudio);
        std::unique_ptr<QWidget> view = make(*model);
        VirtualTime::drain();

        // Holding both keeps them alive past the switch. If they were deleted, Qt would drop their
        // connections by itself and the checks below would have nothing to ask.
        const std::shared_ptr<Tracker> oldTracker = model->tracker();
        const std::shared_ptr<AppSettings> oldSettings = model->settings();
        run(model->switchTo(kStudio));
        VirtualTime::drain();
        // If the tracker had stayed the same, the old and new checks would be asking about one
        // object.
        ASSERT_NE(model->tracker(), oldTracker);

        EXPECT_FALSE(listensTo(oldTracker.get(), *view));
        EXPECT_FALSE(listensTo(oldSettings.get(), *view));
        // One of the two is enough: a view need not follow both.
        EXPECT_TRUE(listensTo(model->tracker().get(), *view) ||
                    listensTo(model->settings().get(), *view));
        view.reset();
        model.reset();
    }
}

} // namespace
} // namespace vok

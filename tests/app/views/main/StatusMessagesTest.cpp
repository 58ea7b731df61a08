// The status line's sentences reach a screen reader as messages spoken wherever the focus is,
// not only as a label that changed: every new message once, from whichever window shows it.
#include "app/views/main/MainWindow.h"
#include "app/views/panel/PanelAssembly.h"
#include "app/views/panel/TrackerPopover.h"

#include "../components/AccessibleTree.h"
#include "Fixtures.h"
#include "model/ModelHarness.h"

#include <gmock/gmock.h>

#include <random>

namespace vok {
namespace {

using namespace vok::testing;

class StatusMessages : public ModelTest {
protected:
    void SetUp() override {
        run(model->bootstrap());
        addProjects(*model, {kFacade});
    }
};

// Random runs of what sets a message (a deletion, its undo, a stop, the hot key with nothing
// to start, a failed write) while the panel, the main window, both or neither show: each new
// message is spoken once, in its words, even where they repeat the last one's; none is
// spoken while no window shows it.
TEST_F(StatusMessages, EveryNewMessageIsSpokenOnceWhereverItShows) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    MainWindow window(*model);
    window.resize(1200, 800);
    QStringList wanted;
    QObject watching;
    const auto showing = [&] { return panel->isVisible() || window.isVisible(); };
    QObject::connect(model.get(), &AppModel::statusChanged, &watching, [&] {
        if (model->status() && showing())
            wanted.append(model->status()->text);
    });
    Announcements heard;
    std::mt19937 random(55);
    const std::function<void()> steps[] = {
        [&] {
            const TimeEntry entry =
                saveSession(*model, kFacade, time->now() - 7200 - random() % 3600, 600);
            run(model->deleteEntries({entry}));
        },
        [&] { run(model->undoDeletion()); },
        [&] {
            run(model->start(kFacade));
            time->advance(60 + random() % 600);
            model->tracker()->reload();
            run(model->stop());
        },
        [&] { run(model->toggle()); },
        [&] { time->advance(13); },
        [&] { panel->setVisible(!panel->isVisible()); },
        [&] { window.setVisible(!window.isVisible()); },
    };
    panel->show();
    window.show();
    for (int step = 0; step < 120; ++step) {
        steps[random() % std::size(steps)]();
        VirtualTime::drain();
    }
    ASSERT_GE(wanted.size(), 20);
    EXPECT_EQ(heard.messages(), wanted);
    EXPECT_THAT(wanted, ::testing::Contains(QStringLiteral("Deleted 1 session.")));
}

// What a reader lists: the line reads as a notification named by its sentence, in both
// windows, so that the sentence is what the reader speaks.
TEST_F(StatusMessages, TheLineReadsAsANotificationOfItsSentence) {
    std::unique_ptr<TrackerPopover> panel(assemblePanel(*model));
    MainWindow window(*model);
    panel->show();
    window.show();
    run(model->deleteEntries({saveSession(*model, kFacade, time->now() - 7200, 600)}));
    VirtualTime::drain();
    for (QWidget* root : {static_cast<QWidget*>(panel.get()), static_cast<QWidget*>(&window)}) {
        auto* text = root->findChild<QWidget*>(QStringLiteral("statusText"));
        ASSERT_NE(text, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(text);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Notification);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Deleted 1 session."));
    }
}

} // namespace
} // namespace vok

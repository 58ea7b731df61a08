// The session editor's refusal reaches a screen reader: Save only turns off, so the reason is
// spoken wherever the focus is, once as it appears or changes, never again while it stays.
#include "app/views/history/EntryEditor.h"

#include "../components/ShownMessages.h"
#include "Fixtures.h"
#include "Settle.h"
#include "model/ModelHarness.h"

#include <QLabel>
#include <QTimeEdit>
#include <gmock/gmock.h>

#include <random>

namespace vok {
namespace {

using namespace vok::testing;

QCoro::Task<std::optional<QString>> refusalSheetSaves() {
    co_return std::nullopt;
}

class EditorReaders : public ModelTest {
protected:
    EditorReaders() { run(model->bootstrap()); }
    ~EditorReaders() override {
        model.reset();
        VirtualTime::drain();
    }
};

// Random runs of end times, clear, overlapping one session or two, and before the start:
// each new reason is spoken once in its words; one that stays, or none, says nothing.
TEST_F(EditorReaders, EachNewRefusalIsSpokenOnceAsItAppears) {
    if (!ShownMessages::canHear())
        GTEST_SKIP() << "no accessibility here";
    const TimeEntry entry =
        saveSession(*model, kFacade, localTime(2026, 3, 3, 9), 2 * 3600); // 9:00 to 11:00
    saveSession(*model, kLibrary, localTime(2026, 3, 3, 12), 3600);
    saveSession(*model, kLibrary, localTime(2026, 3, 3, 14), 3600);
    EntryEditor editor(*model, entry, [](const TimeEntry&) { return refusalSheetSaves(); });
    editor.show();
    const auto settled = [&] { ASSERT_TRUE(settle([&] { return !editor.isChecking(); })); };
    settled();
    auto* to = editor.findChild<QTimeEdit*>(QStringLiteral("toField"));
    auto* problem = editor.findChild<QWidget*>(QStringLiteral("problem"));
    auto* reason = editor.findChild<QLabel*>(QStringLiteral("problemText"));
    ASSERT_TRUE(to && problem && reason);

    const QTime ends[] = {QTime(10, 0),  QTime(11, 30), QTime(12, 30), QTime(13, 30),
                          QTime(14, 30), QTime(8, 0),   QTime(12, 45)};
    std::mt19937 random(59);
    ShownMessages heard;
    QStringList wanted;
    QString before;
    for (int step = 0; step < 80; ++step) {
        to->setTime(ends[random() % std::size(ends)]);
        settled();
        const QString now = problem->isVisible() ? reason->text() : QString();
        if (!now.isEmpty() && now != before)
            wanted.append(now);
        before = now;
    }
    EXPECT_EQ(heard.said(), wanted);
    EXPECT_THAT(wanted, ::testing::Contains(QStringLiteral("Those hours are already tracked.")));
    EXPECT_THAT(wanted, ::testing::Contains(QStringLiteral(
                            "Those hours are already tracked on 2 other sessions.")));
    EXPECT_THAT(wanted, ::testing::Contains(QStringLiteral("The end time is before the start.")));
}

} // namespace
} // namespace vok

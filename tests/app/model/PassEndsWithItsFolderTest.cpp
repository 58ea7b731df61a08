#include "SheetDesk.h"

#include <QMap>
#include <QSemaphore>

#include <atomic>

using namespace vok;
using namespace vok::testing;

namespace {

// Every file under the folder with its bytes, hidden ones and leftovers of writes included.
QMap<QString, QByteArray> filesUnder(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        files.insert(file.fileName(),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unread)"));
    }
    return files;
}

enum class ChoiceEnds { sharingTurnedOff, anotherFolderChosen };

} // namespace

// An automatic pass is held at one point of its work, with more to write, when sharing is
// turned off or another studio folder is chosen. Let go, it writes nothing more into the folder
// it was writing to, and says nothing of it. Tried at every point where the pass has read a
// period's sessions or put a sheet in place.
TEST(PassEndsWithItsFolder, NothingMoreIsWrittenOnceSharingIsOffOrAnotherFolderChosen) {
    for (const ChoiceEnds how : {ChoiceEnds::sharingTurnedOff, ChoiceEnds::anotherFolderChosen}) {
        SCOPED_TRACE(how == ChoiceEnds::sharingTurnedOff ? "sharing turned off"
                                                         : "another folder chosen");
        for (int point = 1;; ++point) {
            SCOPED_TRACE(point);
            ASSERT_LT(point, 100);
            SheetDesk desk(localTime(2026, 4, 20, 9), true);
            AppModel* const model = desk.model.get();
            // Sessions in three weeks of two months: several sheets to write.
            for (const Instant at : {localTime(2026, 3, 10, 10), localTime(2026, 3, 24, 10),
                                     localTime(2026, 4, 7, 10)})
                desk.track(at);

            std::atomic<int> reached = 0;
            std::atomic<bool> held = false;
            auto gate = std::make_shared<QSemaphore>();
            const auto probe = [&reached, &held, gate, point] {
                if (++reached != point)
                    return;
                held = true;
                gate->acquire();
            };
            model->setAfterSessionsRead(probe);
            model->setAfterTimesheetWritten(probe);
            QCoro::Task<> pass = model->autoUploadNow();
            ASSERT_TRUE(settle([&] { return held.load() || pass.isReady(); }));
            if (!held) {
                // Every point of the pass was tried.
                run(std::move(pass));
                EXPECT_GT(point, 4);
                break;
            }
            const QString oldFolder = desk.studio.path();
            const QMap<QString, QByteArray> before = filesUnder(oldFolder);

            if (how == ChoiceEnds::sharingTurnedOff) {
                model->settings()->setSharedSyncEnabled(false);
            } else {
                desk.studioPath = desk.otherStudio.path();
                model->chooseStudioFolder(desk.studioPath);
            }
            model->applySettingsChange();
            gate->release();
            run(std::move(pass));
            ASSERT_TRUE(settleWorkersAndResults());
            model->setAfterSessionsRead({});
            model->setAfterTimesheetWritten({});

            EXPECT_EQ(filesUnder(oldFolder), before);
            if (how == ChoiceEnds::sharingTurnedOff) {
                EXPECT_EQ(model->autoUploadError(), std::nullopt);
                EXPECT_EQ(model->lastAutoUploadAt(), std::nullopt);
            }
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

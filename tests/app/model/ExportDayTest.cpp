// Exporting the shown day: a few rows, handled without a detour through a worker.
#include "ModelHarness.h"

#include "common/Records.h"
#include "common/TestFiles.h"
#include "export/EntryExporter.h"

#include <QDir>
#include <gmock/gmock.h>

using namespace vok;
using namespace vok::testing;
using vok::test::session;
using vok::test::uuid;
using Format = EntryExporter::Format;

namespace {

TEST(ExportDay, OpensThePanelAtOnceAndWritesOnlyOnceItIsAnswered) {
    auto time = std::make_shared<VirtualTime>(kWednesdayMorning);
    Computer computer{time};
    auto model = computer.makeModel();
    const Instant start = model->historyDay() + 9 * 3600;
    const TimeEntry shown = session({.id = uuid(1), .startedAt = start, .endedAt = start + 3600});
    model->store()->save(shown);
    QDir().mkpath(computer.root.filePath(QStringLiteral("out")));
    const QString target = computer.root.filePath(QStringLiteral("out/day.csv"));
    computer.dialogs->answers.push_back(target);

    QCoro::Task<> task = model->exportSessions(ExportScope::day, Format::csv);
    // The panel asks before the call returns; the file waits for the worker.
    EXPECT_EQ(computer.dialogs->requests.size(), 1u);
    run(std::move(task));

    EXPECT_EQ(computer.dialogs->requests.size(), 1u);
    EXPECT_EQ(testfiles::readFile(target),
              EntryExporter::data({shown}, Format::csv, model->settings()->machineName()));
    ASSERT_TRUE(model->status());
    EXPECT_EQ(model->status()->text, QStringLiteral("Exported 1 session."));
    model.reset();
    VirtualTime::drain();
}

} // namespace

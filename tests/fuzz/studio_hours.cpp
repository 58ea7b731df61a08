// Everyone's handed-in hours read back from the studio folder: the input is one person's
// timesheet, read on its own and as a file among the studio's.

#include "FuzzSupport.h"
#include "report/StudioHours.h"
#include "sync/TimesheetFolder.h"

#include <QTemporaryDir>
#include <QTimeZone>

using namespace vok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input = fuzz::bytes(data, size);
    const QTimeZone utc = QTimeZone::utc();
    StudioHours::records(QString::fromUtf8(input), std::nullopt, QStringLiteral("Sam-Lee"), utc);

    QTemporaryDir temp;
    fuzz::require(temp.isValid());
    const QString hours = temp.path() + QStringLiteral("/.vok/hours");
    fuzz::writeFile(
        hours + QStringLiteral("/Sam-Lee/.person.json"),
        TimesheetFolder::Marker{QStringLiteral("M1"), QStringLiteral("Sam Lee"), 1.7e9}.encoded());
    fuzz::writeFile(hours + QStringLiteral("/Sam-Lee/2025/weeks/2025-W10.csv"), input);
    fuzz::tolerate([&] {
        const StudioHours::Snapshot snapshot = StudioHours::read(temp.path(), std::nullopt, utc);
        const Calendar calendar = Calendar::iso8601(utc);
        // March 2025, which the seed sheets fall in.
        const TimesheetPeriod month(TimesheetPeriod::Kind::month, 1741600000, calendar);
        snapshot.recordsIn(month, calendar);
        snapshot.recordsIn(month, QStringLiteral("acme"), calendar);
        snapshot.peopleWithNothing(month, calendar);
        snapshot.byDay(month, calendar);
        StudioHours::Snapshot::byPerson(snapshot.records);
        StudioHours::Snapshot::byClient(snapshot.records);
        StudioHours::Snapshot::byProject(snapshot.records);
        StudioHours::Snapshot::byTask(snapshot.records);
        StudioHours::csv(snapshot.records, utc);
    });
    return 0;
}

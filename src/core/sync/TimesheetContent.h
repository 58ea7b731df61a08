#pragma once

#include "sync/Timesheet.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <optional>
#include <utility>

namespace vok {

// What a timesheet says of the books, row for row: for each session listed, the cells that
// come from the session alone. The person's name, the local wall times and whether a row had
// been handed in when it was written are left out: they follow the settings, the time zone and
// the hand-in itself, not the sessions. A sheet file holds what the books make for its period
// exactly when its content equals the content of the sheet made from the books.
class TimesheetContent {
public:
    TimesheetContent() = default;
    explicit TimesheetContent(const Timesheet& sheet);

    // The content of the text of a period's sheet file; none when it is not a timesheet read
    // whole (as Timesheet::rows reads it).
    static std::optional<TimesheetContent> read(const QString& csv, const TimesheetPeriod& period);

    // How many sessions are listed on one side only, or listed differently on the two.
    int differences(const TimesheetContent& other) const;
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The session ids listed, each once.
    QList<QString> ids() const;
    // The same without the rows of these sessions, which stand for `theirHours` on the sheet.
    TimesheetContent without(const QSet<QString>& ids, double theirHours = 0) const;
    // The hours on the sheet of sessions other books handed in, which no row here lists: the
    // sheet's kept rows, or those left out by without().
    double otherHours() const { return m_otherHours; }
    qsizetype size() const { return m_rows.size(); }

    bool operator==(const TimesheetContent&) const = default;

private:
    static QString rowText(const QStringList& cells);
    void sort();

    // Session id and the row's other cells as one text; sorted.
    QList<std::pair<QString, QString>> m_rows;
    double m_otherHours = 0;
};

} // namespace vok

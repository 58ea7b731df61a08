/*
 * Reduces a timesheet, whether built in memory or read back from CSV text, to a list of session id
 * and row text pairs that can be compared. Both ways in pick the same columns, join the cells with
 * rowText and finish with sort, so equal sessions give equal pairs. The comparing and listing
 * methods rely on that order and would miscount on an unsorted list.
 */
#include "sync/TimesheetContent.h"

#include "model/SessionRow.h"
#include "support/CsvText.h"

#include <QTimeZone>

#include <algorithm>
#include <array>

namespace vok {

namespace {

// The columns whose cells come from the session alone, "id" first.
const QList<qsizetype>& sessionColumns() {
    // Worked out once, on the first call. The numbers are positions in SessionRow::columns() and
    // index both a row's fields and the cells of a file's row.
    static const QList<qsizetype> columns = [] {
        const QStringList& names = SessionRow::columns();
        QList<qsizetype> kept;
        for (qsizetype i = 0; i < names.size(); ++i) {
            static const std::array<QStringView, 6> others = {u"date", u"day", u"start",
                                                              u"end",  u"who", u"uploaded"};
            if (std::find(others.begin(), others.end(), QStringView(names[i])) == others.end())
                kept << i;
        }
        return kept;
    }();
    return columns;
}

} // namespace

TimesheetContent::TimesheetContent(const Timesheet& sheet) {
    const QList<qsizetype>& columns = sessionColumns();
    // The kept cells depend on neither the zone nor the name.
    SessionRow row(QTimeZone::utc(), Clock::now());
    // A sheet given nothing but the kept rows, so its total is the hours of those rows without the
    // entries.
    Timesheet others;
    others.keptRows = sheet.keptRows;
    m_otherHours = others.totalHours();
    m_rows.reserve(sheet.entries.size());
    for (const TimeEntry& entry : sheet.entries) {
        const SessionRow::Fields& fields = row.fields(entry, {});
        QStringList cells;
        cells.reserve(columns.size());
        for (const qsizetype column : columns)
            cells << fields[size_t(column)].toString();
        m_rows.append({entry.id, rowText(cells)});
    }
    sort();
}

std::optional<TimesheetContent> TimesheetContent::read(const QString& csv,
                                                       const TimesheetPeriod& period) {
    const std::optional<QList<QStringList>> rows = Timesheet::rows(csv, period);
    if (!rows)
        return std::nullopt;
    const QList<qsizetype>& columns = sessionColumns();
    // m_otherHours stays 0 for content read from a file, as every row read becomes a row of the
    // list.
    TimesheetContent content;
    for (const QStringList& row : *rows) {
        QStringList cells;
        cells.reserve(columns.size());
        for (const qsizetype column : columns)
            cells << row[column];
        content.m_rows.append({Timesheet::idOf(row), rowText(cells)});
    }
    content.sort();
    return content;
}

int TimesheetContent::differences(const TimesheetContent& other) const {
    // Both lists are sorted: walk them by id and compare each id's rows.
    int count = 0;
    qsizetype a = 0;
    qsizetype b = 0;
    while (a < m_rows.size() || b < other.m_rows.size()) {
        // The smaller id of the two fronts, or the one left when a list has run out. The reference
        // stays on its element while a and b move on.
        const QString& id = b >= other.m_rows.size() ||
                                    (a < m_rows.size() && m_rows[a].first < other.m_rows[b].first)
                                ? m_rows[a].first
                                : other.m_rows[b].first;
        bool same = true;
        for (;;) {
            const bool mine = a < m_rows.size() && m_rows[a].first == id;
            const bool theirs = b < other.m_rows.size() && other.m_rows[b].first == id;
            if (!mine && !theirs)
                break;
            // For A:x, B:y, B:z against A:x, B:y, C:w the result is 2: B has an unmatched second
            // row and C is on one side only. Testing `mine` and `theirs` first keeps both indexes
            // in range.
            same = same && mine && theirs && m_rows[a].second == other.m_rows[b].second;
            a += mine;
            b += theirs;
        }
        count += !same;
    }
    return count;
}

QList<QString> TimesheetContent::ids() const {
    QList<QString> ids;
    // Rows of one id are neighbours after sorting, so looking at the last id kept is enough.
    for (const auto& [id, row] : m_rows)
        if (ids.isEmpty() || ids.last() != id)
            ids << id;
    return ids;
}

TimesheetContent TimesheetContent::without(const QSet<QString>& ids, double theirHours) const {
    TimesheetContent kept;
    // Hours add up over repeated calls. Leaving rows out keeps the rest in order, so no new sort
    // is needed.
    kept.m_otherHours = m_otherHours + theirHours;
    for (const auto& row : m_rows)
        if (!ids.contains(row.first))
            kept.m_rows << row;
    return kept;
}

QString TimesheetContent::rowText(const QStringList& cells) {
    // Quoted as in the file, so no cell's text can run into the next; texts a person typed
    // compare by canonical equivalence.
    QString text;
    CsvText::appendLine(text, cells);
    return text.normalized(QString::NormalizationForm_C);
}

void TimesheetContent::sort() {
    // Pairs order by id and then by text, so the order in which one session's rows were written
    // does not matter.
    std::sort(m_rows.begin(), m_rows.end());
}

} // namespace vok

#pragma once

#include "report/StudioHours.h"
#include "support/Calendar.h"
#include "sync/TimesheetPeriod.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// The studio's handed-in hours of one period as one self-contained web page: style, program
// and data are inline and the page fetches nothing. The page's program filters, regroups,
// sorts and pages the rows in the browser.
struct HTMLReport {
    // The whole page. The rows are the period's records matching `query`; `csvFileName`, when
    // given, is linked from the footer as a file beside the page. Days are written in the
    // system's zone, the moment of making in the user's locale. Never fails.
    static QString make(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& period,
                        const QString& studioName, const QString& query,
                        const std::optional<QString>& csvFileName);
    // The same in the given period calendar (its zone also dates the rows and the moment of
    // making) and locale (the period's title and the moment of making).
    static QString make(const StudioHours::Snapshot& snapshot, const TimesheetPeriod& period,
                        const QString& studioName, const QString& query,
                        const std::optional<QString>& csvFileName, const Calendar& calendar,
                        const QLocale& locale);

    // "vok-" + the period's id + "-studio.html".
    static QString fileName(const TimesheetPeriod& period) {
        return fileName(period, TimesheetPeriod::calendar());
    }
    static QString fileName(const TimesheetPeriod& period, const Calendar& calendar);

    // Markup escape: & < > " and ' as entities, every character outside ASCII as a numeric
    // reference (half a surrogate pair as U+FFFD), everything else as it is.
    static QString escape(QStringView text);
    // A JSON string literal that can never close the script element holding it: & < > as
    // \u escapes, other controls below U+0020 and everything outside ASCII as \u%04x (tab,
    // line feed, return as \t \n \r; half a surrogate pair as \ufffd).
    static QString quote(QStringView text);
};

} // namespace vok

#pragma once

#include "support/Instant.h"
#include "sync/TimesheetPeriod.h"

#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace vok {

// Where the timesheet of the shown week or month stands in the studio folder, with the texts
// of its hand-in control. Two states are equal when they are the same case with equal values.
struct UploadState {
    // `unread`: the period holds no finished session and its sheet has not been read yet, so
    // whether the sheet still lists hours is not known; its caption says nothing.
    // `unreadable`: a file stands at the sheet's place that cannot be read whole as a sheet, so
    // it is left as it is and nothing goes up until it is moved aside or mended.
    enum class Kind {
        neverUploaded,
        upToDate,
        changedSince,
        noSharedFolder,
        nothingTracked,
        unread,
        unreadable
    };

    Kind kind = Kind::nothingTracked;
    Instant at = 0;        // upToDate, changedSince: the file's modification date
    int sessions = 0;      // neverUploaded: the finished ones; changedSince: those not handed in
    double otherHours = 0; // upToDate: the hours the sheet lists that other books handed in
    // changedSince: a pass writes the sheet by itself, without a hand-in by hand.
    bool due = true;

    static UploadState neverUploaded(int sessions) {
        return {.kind = Kind::neverUploaded, .sessions = sessions};
    }
    static UploadState upToDate(Instant at, double otherHours = 0) {
        return {.kind = Kind::upToDate, .at = at, .otherHours = otherHours};
    }
    static UploadState changedSince(Instant at, int sessions, bool due = true) {
        return {.kind = Kind::changedSince, .at = at, .sessions = sessions, .due = due};
    }
    static UploadState noSharedFolder() { return {.kind = Kind::noSharedFolder}; }
    static UploadState nothingTracked() { return {.kind = Kind::nothingTracked}; }
    static UploadState unread() { return {.kind = Kind::unread}; }
    static UploadState unreadable() { return {.kind = Kind::unreadable}; }

    bool operator==(const UploadState&) const = default;

    // The line under the hand-in button; `automatic` when the period goes up by itself (a
    // sheet changed since goes up shortly only while it is due).
    QString caption(bool automatic) const {
        return caption(automatic, QLocale(), QTimeZone::systemTimeZone());
    }
    QString caption(bool automatic, const QLocale& locale, const QTimeZone& zone) const;
    // The hand-in button's title for the period shown.
    QString buttonTitle(const TimesheetPeriod& period, bool automatic) const;

    // A hand-in moment as the caption shows it: "today " and the short time for today,
    // otherwise the abbreviated date and the short time.
    static QString stamp(Instant at, const QLocale& locale, const QTimeZone& zone);
};

} // namespace vok

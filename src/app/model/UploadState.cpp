/*
 * Turns the state of a period's sheet into the caption and button title shown for it. Both choose
 * by kind and read only the values that kind carries, and the captions that name an upload moment
 * share stamp() for it. Nothing is stored or changed here, but the wording depends on the clock.
 */
#include "app/model/UploadState.h"

#include "support/Calendar.h"
#include "support/DateText.h"
#include "support/NumberText.h"

namespace vok {

namespace {

QString sessionCount(int sessions) {
    return QString::number(sessions) +
           (sessions == 1 ? QStringLiteral(" session") : QStringLiteral(" sessions"));
}

} // namespace

QString UploadState::caption(bool automatic, const QLocale& locale, const QTimeZone& zone) const {
    switch (kind) {
    case Kind::neverUploaded:
        return sessionCount(sessions) + (automatic ? QStringLiteral(" · going up shortly")
                                                   : QStringLiteral(" · not uploaded"));
    case Kind::upToDate:
        // Compared as formatted text, so hours too small to show in the caption count as none
        // instead of adding a zero amount.
        if (fixed2(otherHours) != fixed2(0))
            return QStringLiteral("Uploaded ") + stamp(at, locale, zone) + QStringLiteral(" · ") +
                   fixed2(otherHours) + QStringLiteral(" h from other books");
        return QStringLiteral("Uploaded ") + stamp(at, locale, zone);
    case Kind::changedSince:
        // Both flags are needed for the promise: 3 sessions with `automatic` on but `due` off read
        // "3 changed since", because no pass would send them.
        return QStringLiteral("Uploaded ") + stamp(at, locale, zone) + QStringLiteral(" · ") +
               QString::number(sessions) +
               (automatic && due ? QStringLiteral(" going up shortly")
                                 : QStringLiteral(" changed since"));
    case Kind::noSharedFolder:
        return QStringLiteral("No studio folder");
    case Kind::nothingTracked:
        return QStringLiteral("Nothing tracked");
    case Kind::unread:
        return {};
    case Kind::unreadable:
        return QStringLiteral("Sheet can't be read · move it aside to hand in again");
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a case; this return
    // covers values outside the enumerators.
    return {};
}

QString UploadState::buttonTitle(const TimesheetPeriod& period, bool automatic) const {
    const QString upload = period.kind == TimesheetPeriod::Kind::week
                               ? QStringLiteral("Upload week")
                               : QStringLiteral("Upload month");
    // The first upload and one after changes share a title; only an unchanged sheet is offered
    // "again".
    switch (kind) {
    case Kind::neverUploaded:
    case Kind::changedSince:
        return automatic ? QStringLiteral("Send now") : upload;
    case Kind::upToDate:
        return automatic ? QStringLiteral("Send again") : QStringLiteral("Upload again");
    case Kind::noSharedFolder:
    case Kind::nothingTracked:
    case Kind::unread:
    case Kind::unreadable: // nothing goes up by itself: a hand-in says why
        return upload;
    }
    return upload;
}

QString UploadState::stamp(Instant at, const QLocale& locale, const QTimeZone& zone) {
    const Calendar calendar = Calendar::gregorian(zone);
    // The day is judged in the given zone, not by elapsed time: at 00:10, a moment at 23:50
    // already gets its date. An unchanged state can therefore read differently after midnight.
    if (calendar.isSameDay(at, Clock::now()))
        return QStringLiteral("today ") + timeOfDay(at, locale, zone);
    return mediumDateShortTime(at, locale, zone);
}

} // namespace vok

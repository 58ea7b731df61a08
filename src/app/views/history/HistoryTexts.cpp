/*
 * Words the History view's titles, captions, tooltips and sync marks, and decides when its step
 * and hand-in controls apply. The functions keep no state: the present instant, zone, calendar and
 * locale come in as arguments, so a caller must pass the same ones throughout for its texts to
 * agree. Dates and times follow the locale, while the words around them are fixed English. Several
 * functions test cases in a set order, where an earlier case hides a later one.
 */
#include "app/views/history/HistoryTexts.h"

#include "model/DurationText.h"
#include "support/DateText.h"

#include <QSet>

namespace vok::HistoryTexts {

namespace {

QString fromSkeleton(Instant t, const char16_t* skeleton, const QTimeZone& zone,
                     const QLocale& locale, const QString& fallbackFormat) {
    // A skeleton names the fields wanted and leaves their order and punctuation to the locale. The
    // fallback format, used when no text comes back, has a fixed order.
    QString text = dateFromSkeleton(t, skeleton, locale, zone);
    if (text.isEmpty())
        text = locale.toString(utcDateTime(t).toTimeZone(zone), fallbackFormat);
    return text;
}

} // namespace

QString dayTitle(Instant day, Instant now, const Calendar& calendar, const QLocale& locale) {
    if (calendar.isSameDay(day, now))
        return QStringLiteral("Today");
    // Steps back through the calendar instead of taking off 24 hours: after a day of 23 hours,
    // that would land at 23:00 two days ago.
    if (calendar.isSameDay(day, calendar.addingDays(calendar.startOfDay(now), -1)))
        return QStringLiteral("Yesterday");
    // Any other day, however far back, gets its weekday alone. daySubtitle() gives the full date.
    return fromSkeleton(day, u"EEEE", calendar.timeZone, locale, QStringLiteral("dddd"));
}

QString daySubtitle(Instant day, double total, const Calendar& calendar, const QLocale& locale) {
    return fromSkeleton(day, u"yMMMMd", calendar.timeZone, locale, QStringLiteral("d MMMM yyyy")) +
           QStringLiteral(" · ") + coarseString(total);
}

QString periodSubtitle(double total, bool canUpload, const QString& uploadCaption) {
    // Without a caption the total stands alone, so no separator is left hanging at the end.
    if (!canUpload || uploadCaption.isEmpty())
        return coarseString(total);
    return coarseString(total) + QStringLiteral(" · ") + uploadCaption;
}

QString handInCaption(const UploadState& state, bool automatic, bool listsSessions) {
    // While sessions are on show, a text saying nothing was tracked would contradict the list, so
    // the wording speaks of nothing finished.
    if (state.kind == UploadState::Kind::nothingTracked && listsSessions)
        return QStringLiteral("Nothing finished yet");
    return state.caption(automatic);
}

QString presentTitle(HistoryScope scope) {
    switch (scope) {
    case HistoryScope::day:
        return QStringLiteral("Today");
    case HistoryScope::week:
        return QStringLiteral("This week");
    case HistoryScope::month:
        return QStringLiteral("This month");
    }
    return {};
}

QString stepLabel(HistoryScope scope, bool forward) {
    if (scope == HistoryScope::day)
        return forward ? QStringLiteral("Next day") : QStringLiteral("Previous day");
    // Week and month share one wording.
    return forward ? QStringLiteral("Next period") : QStringLiteral("Previous period");
}

QString stepHelp(HistoryScope scope, bool forward) {
    return stepLabel(scope, forward) +
           (forward ? QStringLiteral(" (Ctrl+→)") : QStringLiteral(" (Ctrl+←)"));
}

bool isShowingNow(HistoryScope scope, Instant historyDay, const TimesheetPeriod& period,
                  Instant now, const Calendar& calendar, const Calendar& periodCalendar) {
    // An exact comparison, so historyDay must be the start of a day in this same calendar. Any
    // later instant of today would not match.
    if (scope == HistoryScope::day)
        return historyDay == calendar.startOfDay(now);
    // Both ends count as inside the period.
    return now >= period.start && now <= period.end(periodCalendar);
}

bool canStepForward(HistoryScope scope, std::optional<Instant> nextDay,
                    const TimesheetPeriod& period, Instant now, const Calendar& periodCalendar) {
    // Day steps depend only on whether the caller found a next day; the clock plays no part.
    if (scope == HistoryScope::day)
        return nextDay.has_value();
    // The next period opens as soon as it has begun, a start equal to now included. One still in
    // the future can't be reached.
    return period.offset(1, periodCalendar).start <= now;
}

EmptyTexts emptyTexts(bool anyTrackedDays) {
    if (!anyTrackedDays)
        return {QStringLiteral("Nothing tracked yet"),
                QStringLiteral("Click the clock in the top bar, pick a project, and press Start.")};
    return {QStringLiteral("Nothing tracked here"),
            QStringLiteral("Nothing on this day. The rest of your history is still there.")};
}

QString uploadHelp(const std::optional<QString>& timesheetFile, const UploadState& state,
                   bool automatic, bool periodHasRunningEntry) {
    // Has to come first, since the texts below all need the path.
    if (!timesheetFile)
        return QStringLiteral("Set up the studio folder under Studio in the sidebar");
    const QString& path = *timesheetFile;
    QString text;
    // Up to date and unreadable are tested before automatic, because their advice holds whether or
    // not uploads go by themselves.
    if (state.kind == UploadState::Kind::upToDate)
        text = QStringLiteral("Already uploaded. Sending again simply rewrites ") +
               path.section(QLatin1Char('/'), -1);
    else if (state.kind == UploadState::Kind::unreadable)
        // Nothing goes up by itself while the sheet is left as it is.
        text = QStringLiteral("Its sheet was changed outside Vok and can't be read. Move ") + path +
               QStringLiteral(" aside to hand in again");
    else if (automatic)
        text = QStringLiteral("Goes up by itself within ten minutes. This sends it now, and "
                              "writes ") +
               path;
    else
        text = QStringLiteral("Writes ") + path;
    // Brings its own full stop and space, which is why the texts above end without one.
    if (periodHasRunningEntry)
        text += QStringLiteral(". The running timer is left out. Stop it first to include it");
    return text;
}

QString handInSymbol(const UploadState& state) {
    return state.kind == UploadState::Kind::upToDate ? QStringLiteral("checkmark.circle")
                                                     : QStringLiteral("arrow.up.arrow.down");
}

bool handInEnabled(const UploadState& state, bool isUploading) {
    // An up-to-date period stays enabled, matching uploadHelp(), which offers to send it again. An
    // unreadable sheet doesn't disable it either.
    return !isUploading && state.kind != UploadState::Kind::noSharedFolder &&
           state.kind != UploadState::Kind::nothingTracked;
}

QString countPhrase(qsizetype count) {
    if (count == 1)
        return QStringLiteral("1 session");
    // Zero takes the plural: "0 sessions".
    return QString::number(count) + QStringLiteral(" sessions");
}

QString projectCount(const QList<TimeEntry>& entries) {
    QSet<QString> numbers;
    for (const TimeEntry& entry : entries)
        numbers.insert(entry.projectSerial);
    // Entries with equal serials count once, so three entries with two serials give "2 projects"
    // and an empty list gives "0 projects".
    if (numbers.size() == 1)
        return QStringLiteral("1 project");
    return QString::number(numbers.size()) + QStringLiteral(" projects");
}

QString dayHeaderDate(Instant day, const QTimeZone& zone, const QLocale& locale) {
    return fromSkeleton(day, u"EEEEdMMMM", zone, locale, QStringLiteral("dddd d MMMM"));
}

QString timeRange(const TimeEntry& entry, const QTimeZone& zone, const QLocale& locale) {
    const QString start = timeOfDay(entry.startedAt, locale, zone);
    // An end time settles the text. Paused or running is asked only of an entry without one.
    if (entry.endedAt)
        return start + QStringLiteral(" – ") + timeOfDay(*entry.endedAt, locale, zone);
    return start + (entry.isPaused() ? QStringLiteral(" – paused") : QStringLiteral(" – running"));
}

QString pausedText(const TimeEntry& entry, Instant now) {
    // For a finished entry the pause is measured up to its end, so the text stops changing as now
    // moves on.
    const double paused = entry.pausedTime(entry.endedAt.value_or(now));
    // Exactly 60 still gives no text; the pause must be longer. Written as a negation, the test
    // also turns away a value that is not a number.
    if (!(paused > 60))
        return {};
    return QStringLiteral("· ") + coarseString(paused) + QStringLiteral(" paused");
}

SyncLook syncLook(const TimeEntry& entry, const QTimeZone& zone, const QLocale& locale) {
    using Tint = SyncLook::Tint;
    // Paused comes before open, so an entry that is both reads as paused and not as still running.
    if (entry.isPaused())
        return {QStringLiteral("pause.circle.fill"), Tint::waiting, QStringLiteral("Paused")};
    if (entry.isOpen())
        return {QStringLiteral("record.circle"), Tint::wrong, QStringLiteral("Still running")};
    if (entry.uploadedAt)
        return {QStringLiteral("checkmark.circle.fill"), Tint::done,
                QStringLiteral("Uploaded ") + mediumDateShortTime(*entry.uploadedAt, locale, zone)};
    // From here on the entry is closed and not uploaded. Internal work, or a serial that needs no
    // number, is merely waiting to be sent.
    if (entry.isInternal || !Project::serialNeedsNumber(entry.projectSerial))
        return {QStringLiteral("circle.dotted"), Tint::secondary,
                QStringLiteral("Not uploaded yet")};
    // What remains is a project whose serial still needs a number, which holds the upload back.
    return {QStringLiteral("number.circle"), Tint::waiting,
            QStringLiteral("This project has no number yet, so it cannot be uploaded")};
}

} // namespace vok::HistoryTexts

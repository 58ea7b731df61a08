// The history and the period it shows.
#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"

#include "app/model/SerialQueue.h"
#include "app/model/SessionEdit.h"
#include "model/DurationText.h"
#include "store/HoursMove.h"
#include "support/Calendar.h"
#include "support/DateText.h"
#include "support/Error.h"

#include <QLocale>
#include <QPointer>
#include <QScopeGuard>
#include <QTimeZone>

#include <algorithm>
#include <map>

namespace vok {

namespace {

// Why a move did not happen.
struct MoveFailure {
    enum class Kind {
        refused, // the move itself: a running session, the same books
        opening, // the target's books would not open
        store,   // a store refused a read or a write
    };
    QString reason;
    Kind kind = Kind::refused;
};

// The first moment after the period: reading up to it, rather than up to the period's last
// whole second, keeps a session begun within that last second in the period.
Instant periodLimit(const TimesheetPeriod& period, const Calendar& calendar) {
    return period.offset(1, calendar).start;
}

bool periodHolds(const TimesheetPeriod& period, Instant t, const Calendar& calendar) {
    return period.start <= t && t < periodLimit(period, calendar);
}

} // namespace

QCoro::Task<bool> AppModel::reloadAfterChange() {
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    m_tracker->reload();
    // Called after the books took a change.
    storeTookWrite();
    co_await refreshHistory();
    co_return self && self->m_openBooks == books;
}

QCoro::Task<> AppModel::refreshHistory() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    QPointer<AppModel> self(this);
    const qint64 take = ++m_historyTake;
    ++m_historyReads;
    const auto done = qScopeGuard([self] {
        if (self)
            --self->m_historyReads;
    });
    const Calendar calendar = Calendar::current();
    // Read together and shown together, so a failing read keeps all that was shown.
    QList<TimeEntry> dayEntries;
    QList<TimeEntry> periodEntries;
    QList<Instant> days;
    std::optional<QString> failure;
    try {
        dayEntries = store->entries(m_historyDay, calendar);
        periodEntries =
            store->entries(m_period.start, periodLimit(m_period, TimesheetPeriod::calendar()));
        days = co_await trackedDays(store, calendar);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    // A refresh started later and already shown holds newer reads.
    if (!self || self->m_store != store || self->m_historyShown > take)
        co_return;
    if (failure) {
        setStatus(StatusMessage::failure(*failure));
        co_return;
    }
    m_historyShown = take;
    setHistoryDays(days);
    setHistoryEntries(dayEntries);
    setPeriodEntries(periodEntries);
    // Read before the await: the open session may have changed since.
    followOpenSession();
    refreshUploadedAt();
}

void AppModel::followOpenSession() {
    const std::shared_ptr<EntryStore> store = m_store;
    const std::optional<TimeEntry>& current = m_tracker->current();
    const auto follow = [&](const QList<TimeEntry>& rows) {
        QList<TimeEntry> followed;
        followed.reserve(rows.size());
        for (const TimeEntry& row : rows) {
            if (current && row.id == current->id) {
                followed.append(*current);
                continue;
            }
            if (!row.isOpen() || !store) {
                followed.append(row);
                continue;
            }
            try {
                if (std::optional<TimeEntry> stored = store->entry(row.id))
                    followed.append(std::move(*stored));
            } catch (const std::exception&) {
                followed.append(row); // the next refresh says why it cannot read
            }
        }
        return followed;
    };
    setHistoryEntries(follow(m_historyEntries));
    setPeriodEntries(follow(m_periodEntries));
    // Search follows the books as History does.
    followBooksInSearch();
}

void AppModel::refreshUploadedAt() {
    // The date of a sheet from another period, or another studio folder, is no date for this
    // one.
    const std::optional<QString> folder = m_settings->sharedFolder();
    if (m_uploadedAtPeriod != m_period || m_uploadedAtFolder != folder) {
        setUploadedContent(std::nullopt);
        setUploadedAt(std::nullopt);
        setSheetLooked(false);
        setPeriodNoted(false);
        m_uploadedAtPeriod = m_period;
        m_uploadedAtFolder = folder;
    }
    // One look at a time per set of books and folder: a hung share gets no pile of them.
    if (m_uploadedAtLook == m_openBooks && m_uploadedAtLookFolder == folder) {
        m_uploadedAtLookAgain = true;
        return;
    }
    m_uploadedAtLook = m_openBooks;
    m_uploadedAtLookFolder = folder;
    m_uploadedAtLookAgain = false;
    letRunOn(lookUpUploadedAt());
}

QCoro::Task<> AppModel::lookUpUploadedAt() {
    // The timesheet's date comes from the studio folder, on its queue; nothing waits for it,
    // and it is kept only while the same period of the same books is shown.
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    const TimesheetPeriod period = m_period;
    const std::optional<QString> folder = m_settings->sharedFolder();
    UploadedSheet uploaded;
    try {
        uploaded = co_await uploadedSheet();
    } catch (const std::exception&) {
        // A date that cannot be read is no date.
    }
    // A look begun later, in another folder, is the one that counts.
    if (!self || self->m_uploadedAtLook != books || self->m_uploadedAtLookFolder != folder)
        co_return;
    self->m_uploadedAtLook.reset();
    self->m_uploadedAtLookFolder.reset();
    if (self->m_openBooks != books)
        co_return;
    if (std::exchange(self->m_uploadedAtLookAgain, false) ||
        self->m_settings->sharedFolder() != folder) {
        self->refreshUploadedAt();
        co_return;
    }
    if (self->m_period == period) {
        self->m_uploadedAtPeriod = period;
        self->m_uploadedAtFolder = folder;
        self->setPeriodNoted(uploaded.noted);
        self->setUploadedContent(uploaded.content);
        self->setUploadedAt(uploaded.modified);
        self->setSheetLooked(true);
    }
}

QCoro::Task<QList<Instant>> AppModel::trackedDays(std::shared_ptr<EntryStore> store,
                                                  Calendar calendar) {
    const EntryStore::Version version = store->version();
    const QByteArray zone = calendar.timeZone.id();
    if (m_trackedDays && m_trackedDays->store.lock() == store &&
        m_trackedDays->version == version && m_trackedDays->zone == zone) {
        // A copy: QCoro moves what co_return is given, even a member.
        QList<Instant> days = m_trackedDays->days;
        co_return days;
    }
    // Walks every session: on a worker, one read at a time, through a connection of its own.
    QPointer<AppModel> self(this);
    auto reading = [store, calendar] { return store->reader()->trackedDays(calendar); };
    const QList<Instant> days = co_await m_historyQueue->run(reading);
    if (self)
        self->m_trackedDays = TrackedDays{store, version, zone, days};
    co_return days;
}

QCoro::Task<> AppModel::showScope(HistoryScope scope) {
    setHistoryScope(scope);
    if (scope == HistoryScope::week)
        setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::week, m_historyDay,
                                  TimesheetPeriod::calendar()));
    else if (scope == HistoryScope::month)
        setPeriod(TimesheetPeriod(TimesheetPeriod::Kind::month, m_historyDay,
                                  TimesheetPeriod::calendar()));
    co_await refreshHistory();
}

QCoro::Task<> AppModel::showPeriod(TimesheetPeriod period) {
    setPeriod(period);
    const Calendar periodCalendar = TimesheetPeriod::calendar();
    if (!periodHolds(period, m_historyDay, periodCalendar)) {
        const Calendar calendar = Calendar::current();
        const Instant now = Clock::now();
        setHistoryDay(
            calendar.startOfDay(periodHolds(period, now, periodCalendar) ? now : period.start));
    }
    co_await refreshHistory();
}

QList<AppModel::PeriodDay> AppModel::periodDays() const {
    const Calendar calendar = Calendar::current();
    std::map<Instant, QList<TimeEntry>, std::greater<>> days;
    for (const TimeEntry& entry : m_periodEntries)
        days[calendar.startOfDay(entry.startedAt)].append(entry);
    QList<PeriodDay> result;
    result.reserve(static_cast<qsizetype>(days.size()));
    for (auto& [day, entries] : days)
        result.append({day, std::move(entries)});
    return result;
}

QList<AppModel::CalendarDay> AppModel::calendarDays() const {
    const Calendar calendar = Calendar::current();
    const Instant now = m_tracker->now();
    QHash<Instant, double> totals;
    for (const TimeEntry& entry : m_periodEntries)
        totals[calendar.startOfDay(entry.startedAt)] += entry.duration(now);

    const Instant limit = periodLimit(m_period, TimesheetPeriod::calendar());
    QList<CalendarDay> result;
    for (Instant day = calendar.startOfDay(m_period.start); day < limit;) {
        result.append({day, totals.value(day, 0)});
        // From the start of the next day, not its same wall time: a day may begin after 00:00.
        const Instant next = calendar.startOfDay(calendar.addingDays(day, 1));
        if (!(next > day))
            break;
        day = next;
    }
    return result;
}

bool AppModel::periodHasRunningEntry() const {
    return std::any_of(m_periodEntries.begin(), m_periodEntries.end(),
                       [](const TimeEntry& entry) { return entry.isOpen(); });
}

QCoro::Task<OverlapAnswer> AppModel::overlaps(TimeEntry draft,
                                              std::optional<Administration> movingTo) {
    // An open session overlaps nothing; no need to open anything for it.
    if (!draft.endedAt || (!movingTo && !m_store))
        co_return OverlapAnswer{};
    const auto open = booksOpener(movingTo ? *movingTo : m_administration);
    // Named, not a temporary of the co_await: g++ 12 destroys those twice.
    const auto query = [open, draft]() -> std::optional<QList<TimeEntry>> {
        try {
            return open()->overlaps(draft);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    const std::optional<QList<TimeEntry>> found = co_await onWorker(query);
    if (!found)
        co_return OverlapAnswer{.failed = true};
    co_return OverlapAnswer{.conflicts = *found};
}

QCoro::Task<> AppModel::moveSession(TimeEntry entry, Administration target) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return;
    const QString machineName = AppSettings(target.id, m_defaults).machineName();
    const auto openTarget = booksOpener(target);
    QPointer<AppModel> self(this);
    const qint64 books = m_openBooks;
    // A named lambda that gives its failure as text: with a temporary lambda in a try around
    // the await, g++ 12 freed the captured stores twice.
    const auto move = [store, openTarget, entry, machineName]() -> std::optional<MoveFailure> {
        std::shared_ptr<EntryStore> targetStore;
        try {
            targetStore = openTarget();
        } catch (const std::exception& error) {
            return MoveFailure{describe(error), MoveFailure::Kind::opening};
        }
        try {
            HoursMove::move(entry, *store, *targetStore, machineName);
            return std::nullopt;
        } catch (const HoursMove::MoveError& error) {
            return MoveFailure{error.description(), MoveFailure::Kind::refused};
        } catch (const std::exception& error) {
            return MoveFailure{describe(error), MoveFailure::Kind::store};
        }
    };
    const std::optional<MoveFailure> failure = co_await onWorker(move);
    if (!self || books != m_openBooks)
        co_return;
    if (failure) {
        // A refusal of the move itself says it all; the store's reason needs its sentence.
        // Books that would not open refused no write of the open ones.
        switch (failure->kind) {
        case MoveFailure::Kind::store:
            reportFailure(QStringLiteral("move the session"), failure->reason);
            break;
        case MoveFailure::Kind::opening:
            setStatus(StatusMessage::failure(
                QStringLiteral("Could not open %1. (%2)").arg(target.name, failure->reason)));
            break;
        case MoveFailure::Kind::refused:
            setStatus(StatusMessage::failure(failure->reason));
            break;
        }
        co_return;
    }
    if (!co_await reloadAfterChange())
        co_return;
    setStatus(
        StatusMessage::success(QStringLiteral("Moved %1 to %2.")
                                   .arg(coarseString(entry.duration(Clock::now())), target.name)));
}

QCoro::Task<std::optional<QString>>
AppModel::saveEditedSession(TimeEntry opened, TimeEntry edited,
                            std::optional<Administration> movingTo) {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return QStringLiteral("No books are open, so nothing was saved.");
    // Read and written with no await between: nothing can change the row in the meantime.
    TimeEntry session;
    std::optional<QString> refusal;
    std::optional<QString> failure;
    try {
        const std::optional<TimeEntry> stored = store->entry(opened.id);
        if (!stored) {
            refusal =
                QStringLiteral("This session was deleted in the meantime, so nothing was saved.");
        } else {
            session = SessionEdit::applied(opened, edited, *stored);
            // The editor checked its own copy: a stop made meanwhile may end before the new
            // start.
            if (session.endedAt && *session.endedAt <= session.startedAt) {
                refusal = QStringLiteral("The end time is before the start.");
            } else if (!movingTo) {
                session.uploadedAt.reset(); // a corrected session goes with the next hand-in
                store->save(session);
            }
        }
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (failure) {
        reportFailure(QStringLiteral("save the session"), *failure);
        co_return StatusMessage::couldNot(QStringLiteral("save the session"), *failure);
    }
    if (refusal) {
        setStatus(StatusMessage::failure(*refusal));
        co_return refusal;
    }
    if (movingTo) {
        // The move says how it went in the status; a failure there is the refusal.
        QPointer<AppModel> self(this);
        const QUuid before = m_status ? m_status->id : QUuid();
        co_await moveSession(session, *movingTo);
        if (self && self->m_status && self->m_status->id != before &&
            self->m_status->kind == StatusMessage::Kind::failure) {
            // A copy: QCoro moves what co_return is given, and the status keeps its words.
            QString reason = self->m_status->text;
            co_return reason;
        }
        co_return std::nullopt;
    }
    const bool wasListed = isListedInHistory(opened.id);
    if (co_await reloadAfterChange()) {
        storeTookWrite();
        // A session whose new day History does not show leaves the list: say where it went.
        if (wasListed && !isListedInHistory(session.id))
            setStatus(StatusMessage::info(
                QStringLiteral("Moved to %1.")
                    .arg(dateFromSkeleton(session.startedAt, u"EEEEdMMMM", QLocale(),
                                          QTimeZone::systemTimeZone()))));
    }
    co_return std::nullopt;
}

bool AppModel::isListedInHistory(const QString& id) const {
    const QList<TimeEntry>& listed =
        historyScope() == HistoryScope::day ? historyEntries() : periodEntries();
    return std::any_of(listed.begin(), listed.end(),
                       [&](const TimeEntry& entry) { return entry.id == id; });
}

} // namespace vok

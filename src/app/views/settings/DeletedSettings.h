#pragma once

#include "app/model/ModelTypes.h"
#include "app/views/components/Screen.h"
#include "app/views/settings/DeletedList.h"
#include "model/TimeEntry.h"
#include "support/Calendar.h"

#include <QCoro/QCoroTask>
#include <QList>

class QVBoxLayout;

namespace vok {

class AppModel;

// The Deleted screen: the sessions deleted in the open administration, grouped by the day they
// were deleted, each restorable; all listed ones restored at once; or every deleted session
// cleared for good after a confirmation that counts them all.
class DeletedSettings : public Screen {
    Q_OBJECT
public:
    explicit DeletedSettings(AppModel& model, QWidget* parent = nullptr);

    // The most sessions the page lists.
    static constexpr int listLimit = 100;

    using Group = DeletedList::Day;
    // The sessions by the local day they were deleted (their start when they have no deletion
    // time), newest day first, the most recently deleted first within a day.
    static QList<Group> groups(const QList<TimeEntry>& deleted, Instant now,
                               const Calendar& calendar);
    // "today", "yesterday" or "on <day month year>".
    static QString relative(Instant day, Instant now, const Calendar& calendar);
    // "1 session", "<n> sessions".
    static QString countPhrase(qint64 count);
    // The row's second line: project (when a client is the title), start, quoted note.
    static QString subtitle(const TimeEntry& entry, const Calendar& calendar);
    // The clearing question and what it says is thrown away.
    static QString purgeTitle(qint64 count);
    static QString purgeMessage(double total);

    const DeletedBin& bin() const { return m_bin; }
    // Seconds tracked by every deleted session, as restoring them would bring them back.
    double totalOfAll(Instant now) const;

    void restoreEverything();
    void confirmPurge();
    void restore(const TimeEntry& entry);

private:
    QCoro::Task<> load();
    QCoro::Task<> loadAfter(QCoro::Task<> change);
    void rebuild();

    AppModel& m_model;
    DeletedBin m_bin;
    // Why the last read of the bin failed; m_bin is then the one read before.
    std::optional<QString> m_failure;
    QWidget* m_content;
    // The summary or the empty note, made anew on every load.
    QVBoxLayout* m_cards;
    DeletedList* m_list;
    QString m_administrationId;
    qint64 m_loads = 0;
};

} // namespace vok

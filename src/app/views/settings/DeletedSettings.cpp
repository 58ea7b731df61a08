/*
 * Runs the page of deleted sessions from one copy of the bin, m_bin. load() reads the bin from the
 * model, stores either the new bin or the reason the read failed, and calls rebuild(), which makes
 * the cards anew and hands the grouped days to the list. Restoring and clearing leave m_bin alone:
 * they pass the model's task to loadAfter(), which waits for it and then reads again. Because
 * reads are asynchronous, m_loads numbers them, and a result that has been overtaken is dropped.
 */
#include "app/views/settings/DeletedSettings.h"

#include "app/model/AppModel.h"
#include "app/model/LetRunOn.h"
#include "app/views/components/Palette.h"
#include "app/views/components/SettingsBlocks.h"
#include "app/views/components/Styles.h"
#include "app/views/components/Surfaces.h"
#include "app/views/components/TextLines.h"
#include "app/views/settings/GeneralCards.h"
#include "model/DurationText.h"
#include "support/DateText.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vok {

namespace {

// Grouping by day and ordering within a day both go through here, so an entry without a deletion
// time is sorted by the same instant that chose its day.
Instant deletionOrStart(const TimeEntry& entry) {
    return entry.deletedAt.value_or(entry.startedAt);
}

// An empty title leaves the heading out, as the error and empty cards want. The card has no parent
// yet; it gets one when rebuild() adds it to m_cards.
GlassCard* deletedCard(const QString& title) {
    auto* deletedCard = new GlassCard(12);
    auto* column = new QVBoxLayout(deletedCard);
    column->setContentsMargins(16, 12, 16, 14);
    column->setSpacing(10);
    if (!title.isEmpty())
        column->addWidget(new CardTitle(title));
    return deletedCard;
}

} // namespace

DeletedSettings::DeletedSettings(AppModel& model, QWidget* parent)
    : Screen(parent)
    , m_model(model)
    , m_content(new QWidget)
    , m_list(new DeletedList) {
    setObjectName(QStringLiteral("deletedSettings"));

    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("deletedPage"));
    settingsScreen(page);
    QVBoxLayout* column = readingColumn(page);
    column->setSpacing(16);
    column->addWidget(new SettingsHeader(
        QStringLiteral("Deleted"), QStringLiteral("Sessions you deleted are hidden, not destroyed. "
                                                  "Nothing here is uploaded or counted.")));
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(16);
    // The cards have a layout of their own, so rebuild() can empty it without touching the list
    // beneath.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(16);
    contentColumn->addLayout(m_cards);
    contentColumn->addWidget(m_list);
    connect(m_list, &DeletedList::restoreRequested, this, &DeletedSettings::restore);
    column->addWidget(m_content);
    // Takes up the spare height, so the content stays at the top of a tall window.
    column->addStretch(1);

    fillWithScrollingPage(this, page, QStringLiteral("deletedScroll"));

    // Another id means another bin to read; a change that leaves the id as it was is ignored here.
    connect(&m_model, &AppModel::administrationChanged, this, [this] {
        if (m_model.administration().id == m_administrationId)
            return;
        m_administrationId = m_model.administration().id;
        letRunOn(load());
    });
    // Recorded before the first read, so a later signal for this same administration does not
    // start another one.
    m_administrationId = m_model.administration().id;
    // Builds the page from the still empty bin, so it has content while the first read is under
    // way.
    rebuild();
    letRunOn(load());
}

QList<DeletedSettings::Group> DeletedSettings::groups(const QList<TimeEntry>& deleted, Instant now,
                                                      const Calendar& calendar) {
    struct Day {
        Instant key;
        QList<TimeEntry> entries;
    };
    QList<Day> days;
    for (const TimeEntry& entry : deleted) {
        // Days are told apart by their start in the given calendar: deletions at 09:00 and 23:00
        // on one local day give the same key and land in one group.
        const Instant key = calendar.startOfDay(deletionOrStart(entry));
        auto found =
            std::find_if(days.begin(), days.end(), [&](const Day& day) { return day.key == key; });
        if (found == days.end())
            days.append({key, {entry}});
        else
            found->entries.append(entry);
    }
    // Days were added in the order their first entry turned up, so they need sorting whatever
    // order the input had.
    std::stable_sort(days.begin(), days.end(),
                     [](const Day& a, const Day& b) { return a.key > b.key; });
    QList<Group> result;
    result.reserve(days.size());
    for (Day& day : days) {
        // Stable, so sessions deleted at the same instant keep the order they came in.
        std::stable_sort(day.entries.begin(), day.entries.end(),
                         [](const TimeEntry& a, const TimeEntry& b) {
                             return deletionOrStart(a) > deletionOrStart(b);
                         });
        // The entries can be moved out because days is local and goes away on return.
        result.append({QStringLiteral("Deleted ") + relative(day.key, now, calendar),
                       std::move(day.entries)});
    }
    return result;
}

QString DeletedSettings::relative(Instant day, Instant now, const Calendar& calendar) {
    if (calendar.isSameDay(day, now))
        return QStringLiteral("today");
    // Steps back one calendar day from the start of today, not 24 hours from now, so a day of 23
    // or 25 hours at a clock change still counts as one.
    if (calendar.isSameDay(day, calendar.addingDays(calendar.startOfDay(now), -1)))
        return QStringLiteral("yesterday");
    // Older days end up here, and so does a day after today.
    return QStringLiteral("on ") + dateFromSkeleton(day, u"yMMMMd", QLocale(), calendar.timeZone);
}

// Zero takes the plural too: "0 sessions".
QString DeletedSettings::countPhrase(qint64 count) {
    return count == 1 ? QStringLiteral("1 session") : QStringLiteral("%1 sessions").arg(count);
}

QString DeletedSettings::subtitle(const TimeEntry& entry, const Calendar& calendar) {
    // A client, the project "Garden" and no note give "Garden · <start>"; with neither client nor
    // note the start stands alone.
    QStringList parts;
    if (!entry.clientName.isEmpty())
        parts.append(entry.projectName);
    parts.append(mediumDateShortTime(entry.startedAt, QLocale(), calendar.timeZone));
    if (!entry.note.isEmpty())
        parts.append(noteLine(entry.note));
    return parts.join(QStringLiteral(" · "));
}

QString DeletedSettings::purgeTitle(qint64 count) {
    return QStringLiteral("Clear %1 deleted %2?")
        .arg(QString::number(count),
             count == 1 ? QStringLiteral("session") : QStringLiteral("sessions"));
}

QString DeletedSettings::purgeMessage(double total) {
    return QStringLiteral("%1 of tracked time is thrown away for good. This is the only place "
                          "these sessions still exist.")
        .arg(coarseString(total));
}

double DeletedSettings::totalOfAll(Instant now) const {
    // The listed sessions stop at listLimit, so the rest come as a ready sum: with 130 deleted,
    // 100 are added up here and unlistedTotal stands for the other 30.
    double total = m_bin.unlistedTotal;
    for (const TimeEntry& entry : m_bin.listed)
        total += DeletedSessions::lengthOf(entry, now);
    return total;
}

void DeletedSettings::rebuild() {
    // A button of the old content may be the one whose click led here.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // deleteLater() keeps the widget alive until control is back in the event loop, so a
            // click handler still running on it can finish. Hiding and unparenting take it off the
            // page at once. The layout item does not own the widget and is deleted separately.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // One instant serves the headings, the row lengths and the sum, so they agree with each other.
    const Instant now = Clock::now();
    m_list->setDays(groups(m_bin.listed, now, Calendar::current()), now);
    m_list->setVisible(!m_bin.listed.isEmpty());
    if (m_failure) {
        GlassCard* failed = deletedCard({});
        failed->setObjectName(QStringLiteral("readErrorCard"));
        QWidget* note = nullptr;
        // With nothing listed, the failure fills the card and the method stops below, so the page
        // does not claim that nothing was deleted. With sessions from an earlier read, it is one
        // line above them and they stay on show.
        if (m_bin.listed.isEmpty()) {
            note = new EmptyNote(QStringLiteral("exclamationmark.triangle"),
                                 QStringLiteral("Could not read the deleted sessions"), *m_failure);
        } else {
            auto* line = new NoteLine(QStringLiteral("exclamationmark.triangle"), *m_failure,
                                      &Palette::wrong);
            line->label()->setWordWrap(true);
            note = line;
        }
        note->setObjectName(QStringLiteral("readError"));
        failed->layout()->addWidget(note);
        m_cards->addWidget(failed);
        if (m_bin.listed.isEmpty())
            return;
    }
    if (m_bin.listed.isEmpty()) {
        GlassCard* empty = deletedCard({});
        empty->setObjectName(QStringLiteral("emptyCard"));
        auto* note = new EmptyNote(
            QStringLiteral("checkmark.circle"), QStringLiteral("Nothing deleted"),
            QStringLiteral(
                "Deleted sessions land here so a mis-click is never the end of an afternoon."),
            QStringLiteral("status-nice"));
        note->setObjectName(QStringLiteral("emptyNote"));
        empty->layout()->addWidget(note);
        m_cards->addWidget(empty);
        return;
    }

    // Adds up the listed sessions alone, to match the number shown beside it; totalOfAll() takes
    // in the unlisted ones. std::as_const keeps the loop from detaching a shared list.
    double listedTotal = 0;
    for (const TimeEntry& entry : std::as_const(m_bin.listed))
        listedTotal += DeletedSessions::lengthOf(entry, now);
    GlassCard* summary = deletedCard(QStringLiteral("In the bin"));
    summary->setObjectName(QStringLiteral("summaryCard"));
    auto* fact = new SettingsFact(countPhrase(m_bin.listed.size()), coarseString(listedTotal),
                                  QStringLiteral("trash"));
    fact->setObjectName(QStringLiteral("binFact"));
    summary->layout()->addWidget(fact);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* restoreAll = new GlassButton(QStringLiteral("Restore everything"));
    restoreAll->setObjectName(QStringLiteral("restoreEverythingButton"));
    auto* clear = new GlassButton(QStringLiteral("Clear permanently…"));
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setForeground(&Palette::wrong);
    buttons->addWidget(restoreAll);
    buttons->addStretch(1);
    buttons->addWidget(clear);
    // QLayout has no addLayout(); the cast holds because deletedCard() gives its cards a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(summary->layout())->addLayout(buttons);
    summary->layout()->addWidget(
        new Hint(QStringLiteral("Restoring puts a session back exactly where it was, on its own "
                                "day and project. Clearing is the one thing here that cannot be "
                                "undone.")));
    connect(restoreAll, &QAbstractButton::clicked, this, &DeletedSettings::restoreEverything);
    connect(clear, &QAbstractButton::clicked, this, &DeletedSettings::confirmPurge);
    m_cards->addWidget(summary);
}

QCoro::Task<> DeletedSettings::load() {
    // The page can be destroyed while the read is waiting, so after co_await self is tested before
    // a member is used.
    QPointer<DeletedSettings> self(this);
    AppModel* model = &m_model;
    // If the administration changes while read 1 is out, read 2 sets m_loads to 2. Read 1 then
    // finds 1 != 2 and gives up, whichever of the two comes back first.
    const qint64 take = ++m_loads;
    DeletedBin bin = co_await model->deletedBin(listLimit);
    // A later load (another administration, another button) owns the page.
    if (!self || m_loads != take)
        co_return;
    // A bin that could not be read is not an empty one: what was shown stays, with the reason.
    m_failure = bin.failure;
    // A good read carries no failure, so the assignment above has also cleared an old reason.
    if (!bin.failure)
        m_bin = std::move(bin);
    rebuild();
}

// The change yields no value, so reading again is how the page learns what came of it. The task is
// taken by value and so lives in the coroutine's frame while it is awaited; if the page is gone by
// then, the reading is skipped.
QCoro::Task<> DeletedSettings::loadAfter(QCoro::Task<> change) {
    QPointer<DeletedSettings> self(this);
    co_await std::move(change);
    if (self)
        co_await self->load();
}

void DeletedSettings::restoreEverything() {
    // With 130 deleted, the 100 listed ones go to the model, and the read that follows can bring
    // up the rest.
    letRunOn(loadAfter(m_model.restore(m_bin.listed)));
}

void DeletedSettings::restore(const TimeEntry& entry) {
    letRunOn(loadAfter(m_model.restore(entry)));
}

void DeletedSettings::confirmPurge() {
    // Clearing removes every deleted session, so the question counts them all.
    auto* box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("purgeConfirmation"));
    box->setWindowModality(Qt::WindowModal);
    // open() returns at once, so the box has to outlive this method; this attribute has Qt delete
    // it when it closes.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    // This can be more than the number on the summary card, which is the size of the listed part.
    box->setText(purgeTitle(m_bin.count));
    box->setInformativeText(purgeMessage(totalOfAll(Clock::now())));
    QPushButton* clear =
        box->addButton(QStringLiteral("Clear permanently"), QMessageBox::DestructiveRole);
    clear->setObjectName(QStringLiteral("confirmClearButton"));
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Return in the freshly opened box and Escape both mean Cancel, so clearing takes a deliberate
    // choice of the other button.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // The answer comes after this method has returned. With the page as context, the connection
    // ends if the page is destroyed first.
    connect(clear, &QPushButton::clicked, this,
            [this] { letRunOn(loadAfter(m_model.purgeDeleted())); });
    box->open();
}

} // namespace vok

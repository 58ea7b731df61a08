// Administrations: the list, the switch between sets of books, removing and emptying.
#include "app/model/AppModel.h"

#include "AdministrationRegistry.h"
#include "SettingsKeys.h"
#include "support/Calendar.h"
#include "support/Error.h"

#include <QPointer>

namespace vok {

namespace {

QString emptiedText(const Administration& administration) {
    return QStringLiteral("Emptied %1 on this computer. The studio folder is untouched.")
        .arg(administration.name);
}

} // namespace

void AppModel::addAdministration(const Administration& administration) {
    QList<Administration> list = m_administrations;
    list.append(administration);
    setAdministrations(list);
    AdministrationRegistry::saveAdministrations(m_administrations, *m_defaults);
    // New books file their hours under the name the person gave, not the computer's, unless
    // they already have one of their own.
    const QString given = m_settings->machineName();
    if (given != TimeEntry::currentMachineName() &&
        !m_defaults->contains(
            SettingsKeys::scopedKey(SettingsKeys::machineName, administration.id)))
        AppSettings(administration.id, m_defaults).setMachineName(given);
}

void AppModel::updateAdministration(const Administration& administration) {
    QList<Administration> list = m_administrations;
    const auto listed = std::find_if(list.begin(), list.end(), [&](const Administration& a) {
        return a.id == administration.id;
    });
    if (listed == list.end())
        return;
    *listed = administration;
    setAdministrations(list);
    AdministrationRegistry::saveAdministrations(m_administrations, *m_defaults);
    if (m_administration.id == administration.id)
        setAdministration(administration);
}

std::function<std::shared_ptr<EntryStore>()>
AppModel::booksOpener(const Administration& administration) const {
    if (administration.id == m_administration.id && m_store)
        return [store = m_store] { return store; };
    return [folder = m_dataFolder, id = administration.id] {
        return std::make_shared<EntryStore>(booksToOpenIn(folder, id));
    };
}

std::shared_ptr<EntryStore> AppModel::entryStore(const Administration& administration) {
    return booksOpener(administration)();
}

QCoro::Task<> AppModel::switchTo(Administration target) {
    ++m_booksChoices;
    co_await switchBooks(std::move(target));
}

QCoro::Task<bool> AppModel::switchesEnded() {
    QPointer<AppModel> self(this);
    while (self && self->m_switching) {
        const auto wake = std::make_shared<Wake>();
        m_switchWaiters.append(wake);
        co_await wake->finished();
    }
    co_return self && !self->m_switchRefused;
}

QCoro::Task<AppModel::SwitchOutcome> AppModel::switchBooks(Administration target,
                                                           bool saysSwitched) {
    QPointer<AppModel> self(this);
    const auto ask = std::make_shared<SwitchAsk>();
    ask->target = std::move(target);
    ask->saysSwitched = saysSwitched;
    // A second switch under the first's awaits would interleave two sets of books: the last
    // one asked for meanwhile runs once the running one ends. The ones it replaced end with
    // the last switch, so that what their callers say comes after it.
    if (m_switching) {
        if (m_wantedSwitch)
            m_replacedSwitches.append(m_wantedSwitch);
        m_wantedSwitch = ask;
        // A start waiting meanwhile starts in these books now.
        if (m_startingSession) {
            StartingSession starting = *m_startingSession;
            starting.administrationName = ask->target.name;
            setStartingSession(starting);
        }
        co_await ask->done.finished();
        co_return self ? ask->outcome : SwitchOutcome::overtaken;
    }
    if (ask->target.id == m_administration.id)
        co_return SwitchOutcome::opened;

    m_switching = true;
    m_switchRefused = false;
    std::shared_ptr<SwitchAsk> current = ask;
    while (current) {
        m_switchingTo = current->target;
        const SwitchOutcome outcome = co_await openBooksFor(current->target, current->saysSwitched);
        if (!self)
            co_return SwitchOutcome::overtaken;
        current->outcome = outcome;
        m_switchRefused = outcome == SwitchOutcome::refused;
        if (current != ask)
            m_replacedSwitches.append(current);
        current = std::exchange(m_wantedSwitch, nullptr);
        // Asked for what is open by now: done without a switch.
        while (current && current->target.id == m_administration.id) {
            current->outcome = SwitchOutcome::opened;
            m_switchRefused = false;
            m_replacedSwitches.append(current);
            current = std::exchange(m_wantedSwitch, nullptr);
        }
    }
    m_switchingTo.reset();
    m_switching = false;
    for (const std::shared_ptr<SwitchAsk>& replaced : std::exchange(m_replacedSwitches, {}))
        replaced->done.finish();
    for (const std::shared_ptr<Wake>& waiting : std::exchange(m_switchWaiters, {}))
        waiting->finish();
    co_return ask->outcome;
}

QCoro::Task<AppModel::SwitchOutcome> AppModel::openBooksFor(Administration target,
                                                            bool saysSwitched) {
    QPointer<AppModel> self(this);
    if (const std::shared_ptr<Tracker> leaving = m_tracker; leaving->current()) {
        co_await stopOpenSession();
        if (!self)
            co_return SwitchOutcome::overtaken;
        // Books that refuse to stop their session stay open, with the refusal shown: opening
        // others would leave it running unseen.
        if (leaving->current())
            co_return SwitchOutcome::refused;
    }
    m_shareTicker.cancel();
    m_shareTicker = Job();
    m_autoUploadTicker.cancel();
    m_autoUploadTicker = Job();

    // Opening may migrate a large file: keep the panel and the clock going meanwhile.
    // Named, not temporaries of the co_await: g++ 12 destroys those twice.
    const QString folder = m_dataFolder;
    const QString id = target.id;
    auto openingWork = [folder, id, probe = m_beforeBooksOpen] {
        if (probe)
            probe();
        return openStore(folder, id);
    };
    auto opening = onWorker(openingWork);
    OpenedStore opened = co_await opening;
    if (!self)
        co_return SwitchOutcome::overtaken;
    // Another switch asked for meanwhile goes instead: these books are not shown at all. The
    // loops stopped above start again with the books that are open.
    if (m_wantedSwitch) {
        if (m_wantedSwitch->target.id == m_administration.id) {
            startSharing();
            startAutoUpload();
        }
        co_return SwitchOutcome::overtaken;
    }

    // From here to bootstrap() nothing awaits, so no one sees half-switched books.
    setAdministration(target);
    ++m_openBooks;
    m_sharedFolderSync.reset();
    AdministrationRegistry::setCurrentAdministration(target.id, *m_defaults);
    openBooksOf(target, std::move(opened.store));
    setStartupError(
        opened.failure
            ? std::optional<QString>(
                  QStringLiteral("Could not open %1. (%2)").arg(target.name, *opened.failure))
            : std::nullopt);
    Q_EMIT settingsChanged();
    Q_EMIT storeChanged();
    Q_EMIT trackerChanged();
    resetBooksState();

    co_await bootstrap();
    if (!self)
        co_return SwitchOutcome::overtaken;
    if (saysSwitched)
        setStatus(StatusMessage::success(QStringLiteral("Switched to %1.").arg(target.name)));
    co_return SwitchOutcome::opened;
}

void AppModel::resetBooksState() {
    setStudio(std::nullopt);
    setStudioError(std::nullopt);
    m_lastReconcileAt.reset();
    setLastAutoUploadAt(std::nullopt);
    setAutoUploadError(std::nullopt);
    setShareSummary(std::nullopt);
    setShareError(std::nullopt);
    setAllProjects({});
    setAllProjectsError(std::nullopt);
    setHistoryDays({});
    setHistoryEntries({});
    setPeriodEntries({});
    setUploadedContent(std::nullopt);
    setUploadedAt(std::nullopt);
    setSheetLooked(false);
    setPeriodNoted(false);
    setIsUploading(false);
    setSearchQuery(QString());
    setSearchResults({});
    setIdleReport(std::nullopt);
    setStatus(std::nullopt);
    setPendingNote(QString());
    setTaskList(TaskList());
    setPendingTask(QString());
    setProjectFilter(QString());
    setArmedProject(std::nullopt);
    setArmedInternal(std::nullopt);
    setHistoryDay(Calendar::current().startOfDay(Clock::now()));
    // The scope carries over to the new books: a month shown stays a month, or History's title
    // would name a week under a switch that says Month.
    setPeriod(TimesheetPeriod::current(m_historyScope == HistoryScope::month
                                           ? TimesheetPeriod::Kind::month
                                           : TimesheetPeriod::Kind::week));
    m_rememberedWeek = TimesheetPeriod::current(TimesheetPeriod::Kind::week);
    m_rememberedMonth = TimesheetPeriod::current(TimesheetPeriod::Kind::month);
    m_rememberedYear = TimesheetPeriod::current(TimesheetPeriod::Kind::year);
    setReportKind(TimesheetPeriod::Kind::month);
    setStudioQuery(QString());
}

Administration AppModel::booksOpenOnceSwitched() const {
    return m_wantedSwitch  ? m_wantedSwitch->target
           : m_switchingTo ? *m_switchingTo
                           : m_administration;
}

QCoro::Task<> AppModel::removeAdministration(Administration removed) {
    if (m_administrations.size() < 2 || removed.isDefault())
        co_return;
    QPointer<AppModel> self(this);
    const auto isRemoved = [&](const Administration& a) { return a.id == removed.id; };
    // Its books close before it leaves the list: books that refuse to stop their session stay
    // open, so they stay listed with their settings too.
    bool waited = false;
    for (;;) {
        const bool endsOnRemoved = isRemoved(booksOpenOnceSwitched());
        const bool leavesRemoved = m_switching && isRemoved(m_administration);
        if (!endsOnRemoved && !leavesRemoved)
            break;
        if (waited && !m_switching) {
            setStatus(StatusMessage::failure(
                m_switchRefused
                    ? QStringLiteral("Could not remove %1: its session could not be stopped (%2).")
                          .arg(removed.name, m_tracker->loadError().value_or(QString()).trimmed())
                    : QStringLiteral("%1 was not removed, as it was opened meanwhile.")
                          .arg(removed.name)));
            co_return;
        }
        waited = true;
        if (endsOnRemoved) {
            const auto other =
                std::find_if_not(m_administrations.cbegin(), m_administrations.cend(), isRemoved);
            if (other == m_administrations.cend())
                co_return;
            co_await switchBooks(*other);
        } else {
            co_await switchesEnded();
        }
        if (!self)
            co_return;
    }
    QList<Administration> list = m_administrations;
    list.removeIf(isRemoved);
    setAdministrations(list);
    AdministrationRegistry::saveAdministrations(m_administrations, *m_defaults);
    AdministrationRegistry::forgetSettings(removed.id, *m_defaults);
    setStatus(StatusMessage::info(
        QStringLiteral("Removed %1. Its hours are still on this computer.").arg(removed.name)));
}

QCoro::Task<> AppModel::clearAdministration(Administration emptied) {
    QPointer<AppModel> self(this);
    // Whatever is switched meanwhile, this empties the books it was asked to empty.
    const qint64 books = m_openBooks;
    std::optional<QString> failure;

    if (emptied.id != m_administration.id) {
        const QString folder = m_dataFolder;
        const QString id = emptied.id;
        try {
            auto erasingWork = [folder, id] {
                EntryStore(booksToOpenIn(folder, id)).eraseEverything();
            };
            auto erasing = onWorker(erasingWork);
            co_await erasing;
        } catch (const std::exception& error) {
            failure = describe(error);
        }
        if (!self || self->m_openBooks != books)
            co_return;
        setStatus(failure ? StatusMessage::failure(*failure)
                          : StatusMessage::success(emptiedText(emptied)));
        co_return;
    }

    const std::shared_ptr<EntryStore> store = m_store;
    if (m_tracker->current()) {
        co_await stopOpenSession();
        if (!self)
            co_return;
    }
    if (!store)
        co_return;
    try {
        auto erasingWork = [store] { store->eraseEverything(); };
        auto erasing = onWorker(erasingWork);
        co_await erasing;
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!self || self->m_openBooks != books)
        co_return;
    if (failure) {
        setStatus(StatusMessage::failure(*failure));
        co_return;
    }
    if (!co_await reloadAfterChange())
        co_return;
    co_await reloadAllProjects();
    if (!self || self->m_openBooks != books)
        co_return;
    setStudio(std::nullopt);
    setStatus(StatusMessage::success(emptiedText(emptied)));
}

} // namespace vok

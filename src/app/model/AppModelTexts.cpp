// The personal summary and the small services the screens call: the administration that
// already uses an invited folder, the invitation's drive, and the database file.
#include "app/model/AppModel.h"

#include "AdministrationRegistry.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace vok {

namespace {

// Sessions the summary reads: the newest ones, as many as any screen lists.
constexpr int summaryLimit = 100000;

} // namespace

QCoro::Task<PersonalSummary> AppModel::personalSummary() {
    const std::shared_ptr<EntryStore> store = m_store;
    if (!store)
        co_return PersonalSummary{};
    // Up to 100,000 sessions: read and added up off the main thread.
    auto work = [store] {
        QList<TimeEntry> entries;
        try {
            entries = store->recentEntries(summaryLimit);
        } catch (const std::exception&) {
        }
        PersonalSummary summary;
        for (const TimeEntry& entry : std::as_const(entries)) {
            summary.sessions += 1;
            summary.total += entry.duration(Clock::now());
            if (!summary.since || entry.startedAt < *summary.since)
                summary.since = entry.startedAt;
        }
        return summary;
    };
    co_return co_await onWorker(work);
}

QCoro::Task<std::optional<Administration>> AppModel::administration(StudioInvite invite) {
    // Looking for the folder may touch a share that does not answer.
    QPointer<AppModel> self(this);
    const std::function<Volumes()> volumes = m_volumes;
    auto work = [volumes, invite] { return invite.folderHere(volumes()); };
    const std::shared_ptr<SerialQueue> queue = studioQueue(invite.folderPath);
    const std::optional<QString> here = co_await queue->run(work);
    if (!self)
        co_return std::nullopt;
    if (here) {
        if (auto user = AdministrationRegistry::administrationUsing(*here, QString(), *m_defaults))
            co_return user;
    }
    co_return AdministrationRegistry::administrationUsing(invite.folderPath, QString(),
                                                          *m_defaults);
}

QCoro::Task<std::optional<QString>> AppModel::folderHere(StudioInvite invite) {
    const std::function<Volumes()> volumes = m_volumes;
    auto work = [volumes, invite] { return invite.folderHere(volumes()); };
    const std::shared_ptr<SerialQueue> queue = studioQueue(invite.folderPath);
    co_return co_await queue->run(work);
}

void AppModel::connectDrive(const StudioInvite& invite) {
    if (!invite.volumeAddress)
        return;
    const QUrl address(*invite.volumeAddress, QUrl::StrictMode);
    if (!address.isValid() || address.isEmpty() ||
        !StudioInvite::networkSchemes().contains(address.scheme().toLower()))
        return;
    m_desktop.workspace->connectDrive(address);
}

void AppModel::revealDatabase() {
    // Always the built-in administration's file: the others lie beside it.
    QString path;
    try {
        path = databasePath(QStringLiteral("default"));
    } catch (const std::exception&) {
        return;
    }
    if (QFileInfo(path).isFile())
        m_desktop.workspace->reveal(path);
}

} // namespace vok

#pragma once

// Large books for the search and picker benchmarks, shared by the model's and the screens'
// measurements so that both read the same data.

#include "app/model/AppModel.h"
#include "app/model/Wake.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"
#include "support/Instant.h"

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace vok::bench {

// The pause is not what is measured: every sleep ends on the next turn of the event loop.
class NoPause final : public Sleeper {
public:
    QCoro::Task<> sleep(double, Job) override {
        Wake wake;
        wake.finish();
        co_await wake.finished();
    }
};

// Ten years of one person's books: 100,000 sessions over 2,000 projects (one in five
// archived) of 300 clients, a third without a note, the rest noted with two of a dozen words.
// Generated once per run into a temporary data folder.
struct TenYears {
    static constexpr int sessions = 100'000;
    static constexpr int projects = 2'000;
    static constexpr int clients = 300;
    static constexpr Instant firstDay = 1'420'070'400; // 2015-01-01 00:00 UTC
    static constexpr int days = 3652;
    static constexpr Instant now = firstDay + days * 86400.0;

    QTemporaryDir dir;
    QString dataFolder = dir.filePath(QStringLiteral("data"));
    std::shared_ptr<Defaults> defaults =
        std::make_shared<Defaults>(dir.filePath(QStringLiteral("settings.json")));

    TenYears() {
        std::mt19937_64 random(42);
        QDir().mkpath(dataFolder);
        EntryStore store(EntryStore::url(QStringLiteral("default"), dataFolder));
        static const char* const words[] = {"meeting", "drawings", "site visit", "review",
                                            "facade",  "budget",   "planning",   "details",
                                            "call",    "revision", "model",      "permit"};
        QList<Project> all;
        for (int i = 0; i < projects; ++i)
            all.append(Project{
                .serial = QStringLiteral("P%1").arg(15000 + i),
                .name = QStringLiteral("Project %1 %2").arg(i).arg(QLatin1String(words[i % 12])),
                .clientName = QStringLiteral("Client %1").arg(i % clients),
                .isActive = i % 5 != 0,
                .updatedAt = firstDay,
                .createdAt = firstDay});
        store.mergeProjects(all);

        QList<TimeEntry> entries;
        entries.reserve(sessions);
        std::uniform_int_distribution<int> pick(0, projects - 1);
        std::uniform_int_distribution<int> word(0, 11);
        std::uniform_int_distribution<std::uint64_t> bits;
        const double spacing = days * 86400.0 / sessions;
        for (int i = 0; i < sessions; ++i) {
            const Project& p = all[pick(random)];
            TimeEntry e;
            e.id = QStringLiteral("%1-0000-4000-8000-%2")
                       .arg(bits(random) >> 32, 8, 16, QLatin1Char('0'))
                       .arg(i, 12, 10, QLatin1Char('0'))
                       .toUpper();
            e.machineName = QStringLiteral("Desk");
            e.startedAt = firstDay + i * spacing;
            e.endedAt = e.startedAt + 0.9 * spacing;
            e.projectSerial = p.serial;
            e.projectName = p.name;
            e.clientName = p.clientName;
            e.isInternal = i % 50 == 0;
            if (e.isInternal) {
                e.projectSerial.clear();
                e.clientName.clear();
                e.projectName = QStringLiteral("Administration");
            }
            e.note = i % 3 == 0 ? QString()
                                : QStringLiteral("%1 %2").arg(QLatin1String(words[word(random)]),
                                                              QLatin1String(words[word(random)]));
            e.task = QStringLiteral("Design");
            e.createdAt = e.startedAt;
            e.updatedAt = *e.endedAt;
            entries.append(std::move(e));
        }
        store.saveAll(entries);
    }

    // Made once, on first use.
    static TenYears& shared() {
        static TenYears books;
        return books;
    }
};

// An administration of 10,000 projects of 40 clients, touched a day ago, in a fresh data
// folder, with the model over it. The projects are in the store; the tracker is not read yet.
struct ManyProjects {
    static constexpr int count = 10'000;

    Instant now = Clock::now();
    QTemporaryDir root;
    std::unique_ptr<AppModel> model;
    QList<Project> projects;

    ManyProjects() {
        auto defaults = std::make_shared<Defaults>(root.filePath(QStringLiteral("settings.json")));
        model =
            std::make_unique<AppModel>(defaults, Desktop{}, root.filePath(QStringLiteral("data")));
        for (int i = 0; i < count; ++i)
            projects.append(
                Project{.serial = QStringLiteral("26.%1").arg(i, 5, 10, QLatin1Char('0')),
                        .name = QStringLiteral("Project %1 Überarbeitung").arg(i),
                        .clientName = QStringLiteral("Client %1").arg(i % 40),
                        .updatedAt = now - 86400,
                        .createdAt = now - 30 * 86400});
        model->store()->mergeProjects(projects);
    }
};

// The texts a search field holds while `query` is typed letter by letter and erased again: one
// a keystroke.
inline QStringList keystrokes(const QString& query) {
    QStringList steps;
    for (qsizetype n = 1; n <= query.size(); ++n)
        steps.append(query.left(n));
    for (qsizetype n = query.size() - 1; n >= 0; --n)
        steps.append(query.left(n));
    return steps;
}

} // namespace vok::bench

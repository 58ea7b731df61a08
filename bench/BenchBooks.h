#pragma once

// A person's books for the whole-program benchmarks: sessions an hour apart up to a day ago
// over a set of projects, and with `running` one session still open, begun ten minutes ago.

#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"
#include "support/Instant.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace vok::bench {

// Fills the built-in administration of the settings file, marks setup done and turns update
// checks off.
inline void fillBooks(const QString& data, const QString& settingsFile, int sessions,
                      bool running) {
    QDir().mkpath(data);
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    auto defaults = std::make_shared<Defaults>(settingsFile);
    const Administration local = AdministrationRegistry::currentAdministration(*defaults);
    AdministrationRegistry::completeSetup(*defaults);
    AppSettings(local.id, defaults).setChecksForUpdates(false);

    const int projectCount = qBound(1, sessions / 50, 2'000);
    const Instant now = Clock::now();
    const Instant first = now - sessions * 3600.0 - 86400;
    EntryStore store(EntryStore::url(local.id, data));
    QList<Project> projects;
    for (int i = 0; i < projectCount; ++i)
        projects.append(Project{.serial = QStringLiteral("P%1").arg(10000 + i),
                                .name = QStringLiteral("Project %1").arg(i),
                                .clientName = QStringLiteral("Client %1").arg(i % 60),
                                .updatedAt = first,
                                .createdAt = first});
    store.mergeProjects(projects);
    QList<TimeEntry> entries;
    entries.reserve(sessions + 1);
    for (int i = 0; i < sessions; ++i) {
        const Instant start = first + i * 3600.0;
        const Project& project = projects[i % projectCount];
        entries.append(TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                 .machineName = QStringLiteral("Desk"),
                                 .startedAt = start,
                                 .endedAt = start + 3000,
                                 .projectSerial = project.serial,
                                 .projectName = project.name,
                                 .clientName = project.clientName,
                                 .note = QStringLiteral("Drawings"),
                                 .createdAt = start,
                                 .updatedAt = start + 3000});
    }
    if (running)
        entries.append(TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                                 .machineName = QStringLiteral("Desk"),
                                 .startedAt = now - 600,
                                 .projectSerial = projects[0].serial,
                                 .projectName = projects[0].name,
                                 .clientName = projects[0].clientName,
                                 .createdAt = now - 600,
                                 .updatedAt = now - 600});
    store.saveAll(entries);
}

} // namespace vok::bench

#pragma once

// A person's books for the whole-program benchmarks: sessions an hour apart up to a day ago
// over a set of projects, and with `running` one session still open, begun ten minutes ago.

#include "AdministrationRegistry.h"
#include "AppSettings.h"
#include "model/Project.h"
#include "model/TimeEntry.h"
#include "platform/Defaults.h"
#include "store/EntryStore.h"
#include "store/SQLiteDatabase.h"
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
    // The sessions are made by SQLite itself, so a million of them never sit in memory here.
    {
        SQLiteDatabase db(EntryStore::url(local.id, data));
        db.run(
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ?1 - 1) "
                "INSERT INTO entries (id, machine_name, started_at, ended_at, project_serial, "
                "project_name, client_name, note, created_at, updated_at) SELECT "
                "upper(printf('%08x-%04x-4%03x-8%03x-%012x', abs(random()) % 4294967296, "
                "abs(random()) % 65536, abs(random()) % 4096, abs(random()) % 4096, i)), "
                "'Desk', ?2 + i * 3600.0, ?2 + i * 3600.0 + 3000, 'P' || (10000 + i % ?3), "
                "'Project ' || (i % ?3), 'Client ' || (i % ?3 % 60), 'Drawings', "
                "?2 + i * 3600.0, ?2 + i * 3600.0 + 3000 FROM n WHERE ?1 > 0;"),
            {sessions, first, projectCount});
    }
    if (running)
        store.save(TimeEntry{.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                             .machineName = QStringLiteral("Desk"),
                             .startedAt = now - 600,
                             .projectSerial = projects[0].serial,
                             .projectName = projects[0].name,
                             .clientName = projects[0].clientName,
                             .createdAt = now - 600,
                             .updatedAt = now - 600});
}

} // namespace vok::bench

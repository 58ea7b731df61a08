#pragma once

#include "common/Printers.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QLatin1Char>
#include <QString>
#include <QStringList>

#include <optional>

namespace vok::test {

// A canonical session id from a small number.
inline QString uuid(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// The ids of the sessions, in their order.
inline QStringList ids(const QList<TimeEntry>& entries) {
    QStringList out;
    for (const TimeEntry& e : entries)
        out.append(e.id);
    return out;
}

// What a test says about a session, each field by name; the rest is plain:
//   session({.id = uuid(1), .startedAt = start, .endedAt = end, .note = u"homepage"_s})
struct SessionFields {
    QString id;
    QString machineName = QStringLiteral("Studio Mac");
    Instant startedAt = 0;
    std::optional<Instant> endedAt; // absent: still open
    std::optional<Instant> pausedAt;
    double pausedSeconds = 0;
    QString projectSerial = QStringLiteral("P-1");
    QString projectName = QStringLiteral("Website");
    bool isInternal = false;
    QString clientName = QStringLiteral("Acme");
    QString note;
    QString task;
    std::optional<Instant> updatedAt; // absent: the end, else the start
    std::optional<Instant> deletedAt;
};

// A session as the store would have it: created at its start and last changed at its end.
inline TimeEntry session(const SessionFields& f) {
    return TimeEntry{.id = f.id,
                     .machineName = f.machineName,
                     .startedAt = f.startedAt,
                     .endedAt = f.endedAt,
                     .pausedAt = f.pausedAt,
                     .pausedSeconds = f.pausedSeconds,
                     .projectSerial = f.projectSerial,
                     .projectName = f.projectName,
                     .isInternal = f.isInternal,
                     .clientName = f.clientName,
                     .note = f.note,
                     .task = f.task,
                     .createdAt = f.startedAt,
                     .updatedAt = f.updatedAt.value_or(f.endedAt.value_or(f.startedAt)),
                     .deletedAt = f.deletedAt};
}

// What a test says about a project, each field by name; the rest is plain:
//   project({.serial = u"P-1"_s, .isActive = false})
struct ProjectFields {
    QString serial;
    QString name = QStringLiteral("Website");
    QString clientName = QStringLiteral("Acme");
    bool isActive = true;
    // Absent: unknown (0), or the time a suite's own builder gives its projects.
    std::optional<Instant> updatedAt;
    std::optional<Instant> createdAt;
};

inline Project project(const ProjectFields& f) {
    return Project{.serial = f.serial,
                   .name = f.name,
                   .clientName = f.clientName,
                   .isActive = f.isActive,
                   .updatedAt = f.updatedAt.value_or(0),
                   .createdAt = f.createdAt.value_or(Project::unknownCreation)};
}

} // namespace vok::test

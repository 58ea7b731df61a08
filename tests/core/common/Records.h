#pragma once

#include "common/Printers.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QLatin1Char>
#include <QString>

#include <optional>

namespace vok::test {

// A canonical session id from a small number.
inline QString uuid(int n) {
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// What a test says about a session, each field by name; the rest is plain:
//   session({.id = uuid(1), .startedAt = start, .endedAt = end, .note = u"homepage"_s})
struct SessionFields {
    QString id;
    QString machineName = QStringLiteral("Studio Mac");
    Instant startedAt = 0;
    std::optional<Instant> endedAt; // absent: still open
    QString projectSerial = QStringLiteral("P-1");
    QString projectName = QStringLiteral("Website");
    QString clientName = QStringLiteral("Acme");
    QString note;
    QString task;
    std::optional<Instant> updatedAt; // absent: the end, else the start
};

// A session as the store would have it: created at its start and last changed at its end.
inline TimeEntry session(const SessionFields& f) {
    return TimeEntry{.id = f.id,
                     .machineName = f.machineName,
                     .startedAt = f.startedAt,
                     .endedAt = f.endedAt,
                     .projectSerial = f.projectSerial,
                     .projectName = f.projectName,
                     .clientName = f.clientName,
                     .note = f.note,
                     .task = f.task,
                     .createdAt = f.startedAt,
                     .updatedAt = f.updatedAt.value_or(f.endedAt.value_or(f.startedAt))};
}

// What a test says about a project, each field by name; the rest is plain:
//   project({.serial = u"P-1"_s, .isActive = false})
struct ProjectFields {
    QString serial;
    QString name = QStringLiteral("Website");
    QString clientName = QStringLiteral("Acme");
    bool isActive = true;
    Instant updatedAt = 0;
    Instant createdAt = 0;
};

inline Project project(const ProjectFields& f) {
    return Project{.serial = f.serial,
                   .name = f.name,
                   .clientName = f.clientName,
                   .isActive = f.isActive,
                   .updatedAt = f.updatedAt,
                   .createdAt = f.createdAt};
}

} // namespace vok::test

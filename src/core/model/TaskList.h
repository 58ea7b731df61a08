#pragma once

#include "model/DateCoding.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace vok {

// The administration's list of tasks offered when a session starts. "General" always comes
// first and is never one of the stored tasks. Every way of making a list keeps the tasks
// normalized and the list enabled only while it holds a task.
class TaskList {
public:
    // The fixed first choice of every enabled list.
    static constexpr QStringView general = u"General";

    // The empty list: not enabled, no tasks, never saved (the distant past).
    TaskList() = default;
    TaskList(bool isEnabled, const QStringList& tasks, Instant updatedAt);

    bool isEnabled() const { return m_isEnabled; }
    const QStringList& tasks() const { return m_tasks; }
    Instant updatedAt() const { return m_updatedAt; }

    // Field-wise; tasks by canonical equivalence, in order.
    bool operator==(const TaskList& other) const;

    // Tidied, blanks dropped, duplicates (by folded key) and any form of "General" dropped;
    // the first written form of a task wins.
    static QStringList normalized(const QStringList& names);
    // Every run of white space as one blank, none at either end.
    static QString tidy(QStringView name);

    // "General" then the tasks while enabled; nothing otherwise.
    QStringList choices() const;
    // "General" while enabled, else empty text.
    QString defaultTask() const;
    // Saved at least once.
    bool hasBeenSet() const { return m_updatedAt > kDistantPast; }

    // A changed copy stamped with the given moment; an absent argument keeps this list's value.
    TaskList with(std::optional<bool> isEnabled, std::optional<QStringList> tasks,
                  Instant at) const;
    // Whether a typed name is new: not empty, not "General", not a stored task (by key).
    bool canAdd(QStringView name) const;

    // {"isEnabled", "tasks", "updatedAt"} in that order, all always written.
    JsonValue toJson(DateCoding dates) const;
    // Every key may be missing; wrong types throw vok::DecodingError.
    static TaskList fromJson(const QJsonObject& object, DateCoding dates);

private:
    bool m_isEnabled = false;
    QStringList m_tasks;
    Instant m_updatedAt = kDistantPast;
};

} // namespace vok

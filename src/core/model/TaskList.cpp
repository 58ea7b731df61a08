/*
 * Keeps the tasks offered for a session in one normalized form. The constructor sends its list
 * through normalized(), and with() and fromJson() build their results with that constructor, so
 * its rules hold for them too. taskKey() decides in normalized() and canAdd() alike which names
 * are the same task; the key is only compared, and the tidied text is what gets stored.
 */
#include "model/TaskList.h"

#include "model/ClientName.h"
#include "model/RecordText.h"
#include "support/JsonRead.h"
#include "support/TextFolding.h"

#include <QSet>

namespace vok {

namespace {

// Two names are the same task when their keys are equal; the key is made exactly as a
// client name's: folded, white space collapsed.
QString taskKey(QStringView name) {
    return ClientName::fold(name);
}

} // namespace

TaskList::TaskList(bool isEnabled, const QStringList& tasks, Instant updatedAt)
    : m_tasks(normalized(tasks))
    , m_updatedAt(updatedAt) {
    // Set in the body because m_isEnabled is declared before m_tasks: in the initialiser list it
    // would be computed before m_tasks exists.
    m_isEnabled = isEnabled && !m_tasks.isEmpty();
}

bool TaskList::operator==(const TaskList& o) const {
    return m_isEnabled == o.m_isEnabled && sameTexts(m_tasks, o.m_tasks) &&
           m_updatedAt == o.m_updatedAt;
}

QStringList TaskList::normalized(const QStringList& names) {
    // Starting with the key of "General" drops that name by the same test as a duplicate: "Edit
    // film", "General", "Edit film" leave one "Edit film".
    QSet<QString> seen{taskKey(general)};
    QStringList kept;
    for (const QString& name : names) {
        QString tidied = tidy(name);
        if (tidied.isEmpty())
            continue;
        QString key = taskKey(tidied);
        if (seen.contains(key))
            continue;
        seen.insert(std::move(key));
        kept.append(std::move(tidied));
    }
    return kept;
}

QString TaskList::tidy(QStringView name) {
    return collapsedWhitespace(name);
}

QStringList TaskList::choices() const {
    if (!m_isEnabled)
        return {};
    return QStringList{general.toString()} + m_tasks;
}

QString TaskList::defaultTask() const {
    return m_isEnabled ? general.toString() : QString();
}

TaskList TaskList::with(std::optional<bool> isEnabled, std::optional<QStringList> tasks,
                        Instant at) const {
    // The constructor's rules apply again, so enabling a list without tasks gives a disabled one.
    return TaskList(isEnabled.value_or(m_isEnabled), tasks ? *tasks : m_tasks, at);
}

bool TaskList::canAdd(QStringView name) const {
    const QString tidied = tidy(name);
    if (tidied.isEmpty())
        return false;
    const QString key = taskKey(tidied);
    if (key == taskKey(general))
        return false;
    return std::none_of(m_tasks.begin(), m_tasks.end(),
                        [&](const QString& task) { return taskKey(task) == key; });
}

JsonValue TaskList::toJson(DateCoding dates) const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("isEnabled"), m_isEnabled);
    object.insert(QStringLiteral("tasks"), m_tasks);
    object.insert(QStringLiteral("updatedAt"), dateJson(m_updatedAt, dates));
    return object;
}

TaskList TaskList::fromJson(const QJsonObject& object, DateCoding dates) {
    // Without "updatedAt" the list counts as never saved: hasBeenSet() is false.
    return TaskList(optionalBool(object, u"isEnabled").value_or(false),
                    optionalStringList(object, u"tasks").value_or(QStringList()),
                    optionalDate(object, u"updatedAt", dates).value_or(kDistantPast));
}

} // namespace vok

/*
 * Carries a project between the program's model and the JSON of the studio folder. On the way out
 * a Project is copied into a SharedProject and toJson() writes its fields; on the way in
 * fromJson() checks and fills them, and project() makes a Project again. The list forms apply the
 * single ones element by element, so order is kept both ways.
 */
#include "sync/SharedProject.h"

#include "support/JsonRead.h"
#include "support/TextFolding.h"

#include <QJsonArray>

namespace vok {

SharedProject::SharedProject(const Project& project)
    : number(project.serial)
    , name(project.name)
    , client(project.clientName)
    , isActive(project.isActive)
    , updatedAt(project.updatedAt)
    , createdAt(project.createdAt) {}

SharedProject::SharedProject(QString number, QString name, QString client, bool isActive,
                             Instant updatedAt, Instant createdAt)
    : number(std::move(number))
    , name(std::move(name))
    , client(std::move(client))
    , isActive(isActive)
    , updatedAt(updatedAt)
    , createdAt(createdAt) {}

Project SharedProject::project() const {
    // Only the shared fields are set; whatever else a Project holds keeps its default.
    Project project;
    project.serial = number;
    project.name = name;
    project.clientName = client;
    project.isActive = isActive;
    project.updatedAt = updatedAt;
    project.createdAt = createdAt;
    return project;
}

bool SharedProject::operator==(const SharedProject& other) const {
    const auto same = [](const QString& a, const QString& b) {
        // Plain equality comes first; the canonical comparison runs only for texts that differ,
        // such as é as one code point against e with a combining accent.
        return a == b || canonicallyEqual(a, b);
    };
    return isActive == other.isActive && updatedAt == other.updatedAt &&
           createdAt == other.createdAt && same(number, other.number) && same(name, other.name) &&
           same(client, other.client);
}

JsonValue SharedProject::toJson() const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("number"), number);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("client"), client);
    object.insert(QStringLiteral("isActive"), isActive);
    object.insertDate(QStringLiteral("updatedAt"), updatedAt);
    object.insertDate(QStringLiteral("createdAt"), createdAt);
    return object;
}

SharedProject SharedProject::fromJson(const QJsonObject& object) {
    SharedProject project;
    project.number = requiredString(object, "number");
    project.name = requiredString(object, "name");
    project.client = optionalString(object, "client").value_or(QString());
    project.isActive = optionalBool(object, "isActive").value_or(true);
    const std::optional<Instant> updated = optionalDate(object, "updatedAt");
    // A record without a date counts as changed when it is read, so decoding it twice can give
    // unequal values.
    project.updatedAt = updated ? *updated : Clock::now();
    project.createdAt = optionalDate(object, "createdAt").value_or(Project::unknownCreation);
    return project;
}

JsonValue SharedProject::toJson(const QList<SharedProject>& projects) {
    JsonValue array = JsonValue::array();
    for (const SharedProject& project : projects)
        array.append(project.toJson());
    return array;
}

QList<SharedProject> SharedProject::listFromJson(const QJsonArray& array) {
    QList<SharedProject> projects;
    projects.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        // The label, projects[2] for the third element, is built only for a value that is not an
        // object. An exception from one element ends the whole reading, with no partial list.
        projects << fromJson(value.isObject()
                                 ? value.toObject()
                                 : objectValue(value, QStringLiteral("projects[%1]").arg(i)));
    }
    return projects;
}

} // namespace vok

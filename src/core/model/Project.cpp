/*
 * Keeps the rules for a project's number, its comparison and its JSON form. A serial is either a
 * real number or a placeholder, localPrefix plus a new UUID, and display and number matching leave
 * the placeholder out. Equality, hashing and number matching share the same text comparison
 * helpers, so they have to change together.
 */
#include "model/Project.h"

#include "model/RecordText.h"
#include "model/Search.h"
#include "support/JsonRead.h"
#include "support/TextFolding.h"
#include "support/Uuid.h"

namespace vok {

bool Project::operator==(const Project& o) const {
    return sameText(serial, o.serial) && hasSameDetails(o) && updatedAt == o.updatedAt &&
           createdAt == o.createdAt;
}

bool Project::serialNeedsNumber(QStringView serial) {
    return serial.isEmpty() || serial.startsWith(localPrefix);
}

QString Project::displaySerial() const {
    return needsNumber() ? QString() : serial;
}

QString Project::displayName() const {
    if (clientName.isEmpty())
        return name;
    return clientName + QStringLiteral(" \u00B7 ") + name;
}

Project Project::local(const QString& name, const QString& clientName) {
    // The clock is read once so that both dates of a new project are exactly equal.
    const Instant now = Clock::now();
    return Project{localPrefix.toString() + newUuidString(), name, clientName, true, now, now};
}

QString Project::normalizedNumber(QStringView number) {
    return trimmed(number).toUpper();
}

QString Project::typedNumber(QStringView number) {
    return trimmed(number);
}

// Both sides are trimmed and upper-cased, so " ab12 " finds the serial "AB12". A blank number
// matches nothing.
bool Project::serialHolds(QStringView serial, QStringView number) {
    if (serialNeedsNumber(serial))
        return false;
    const QString n = normalizedNumber(number);
    return !n.isEmpty() && sameText(n, normalizedNumber(serial));
}

bool Project::hasSameDetails(const Project& other) const {
    return sameText(name, other.name) && sameText(clientName, other.clientName) &&
           isActive == other.isActive;
}

// Creation dates up to one second apart, the limit included, count as the same: a difference of
// 0.4 gives sameLineage, 5 gives youngerClaim and -5 gives olderClaim.
Project::Claim Project::claim(const Project& other) const {
    const double d = createdAt - other.createdAt;
    if (d > 1)
        return Claim::youngerClaim;
    if (d < -1)
        return Claim::olderClaim;
    return Claim::sameLineage;
}

bool Project::matches(QStringView query) const {
    QStringList fields{name, clientName};
    if (isLinked())
        fields.append(serial);
    return Search::matches(query, fields);
}

JsonValue Project::toJson(DateCoding dates) const {
    JsonValue object = JsonValue::object();
    object.insert(QStringLiteral("serial"), serial);
    object.insert(QStringLiteral("name"), name);
    object.insert(QStringLiteral("clientName"), clientName);
    object.insert(QStringLiteral("isActive"), isActive);
    object.insert(QStringLiteral("updatedAt"), dateJson(updatedAt, dates));
    object.insert(QStringLiteral("createdAt"), dateJson(createdAt, dates));
    return object;
}

// Only serial and name are required. Without updatedAt the current time is used, so reading the
// same object twice can give unequal projects.
Project Project::fromJson(const QJsonObject& object, DateCoding dates) {
    Project project;
    project.serial = requiredString(object, u"serial");
    project.name = requiredString(object, u"name");
    project.clientName = optionalString(object, u"clientName").value_or(QString());
    project.isActive = optionalBool(object, u"isActive").value_or(true);
    const auto updated = optionalDate(object, u"updatedAt", dates);
    project.updatedAt = updated ? *updated : Clock::now();
    project.createdAt = optionalDate(object, u"createdAt", dates).value_or(unknownCreation);
    return project;
}

// Covers the fields operator== compares, with textHash as the partner of sameText; equal projects
// must hash alike or lookups in a hash container miss them.
size_t qHash(const Project& p, size_t seed) noexcept {
    return qHashMulti(seed, textHash(p.serial), textHash(p.name), textHash(p.clientName),
                      p.isActive, p.updatedAt, p.createdAt);
}

} // namespace vok

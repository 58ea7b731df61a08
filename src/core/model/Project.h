#pragma once

#include "model/DateCoding.h"
#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>
#include <QStringView>

namespace vok {

// One project of an administration. Its number (serial) is its identity; a project still
// waiting for its number carries "LOCAL:" and a UUID, and never leaves this computer.
struct Project {
    // Which of two projects of the same number owns it (by creation time).
    enum class Claim { sameLineage, youngerClaim, olderClaim };

    QString serial;
    QString name;
    QString clientName;
    bool isActive = true;
    Instant updatedAt = 0;
    Instant createdAt = 0;

    // The creation time of a project whose stored form has none: 1970-01-01.
    static constexpr Instant unknownCreation = 0;
    // The prefix of a placeholder serial, tested case-sensitively on the stored serial.
    static constexpr QStringView localPrefix = u"LOCAL:";

    // Field-wise; texts by canonical equivalence.
    bool operator==(const Project& other) const;

    const QString& id() const { return serial; }

    // The serial, or empty text while the project needs a number.
    QString displaySerial() const;
    bool isLinked() const { return !needsNumber(); }
    bool needsNumber() const { return serialNeedsNumber(serial); }
    // Empty, or a placeholder beginning with "LOCAL:".
    static bool serialNeedsNumber(QStringView serial);
    // "Client · Name", or the name alone when the client is empty.
    QString displayName() const;

    // A new active project without a number, made now.
    static Project local(const QString& name, const QString& clientName);
    // Trimmed and upper-cased: the key under which numbers are compared.
    static QString normalizedNumber(QStringView number);
    // A number as it is stored: as typed, without white space or line breaks at either end.
    // Adding and renumbering both store it so.
    static QString typedNumber(QStringView number);

    bool holds(QStringView number) const { return serialHolds(serial, number); }
    // Whether a project with this serial answers to the number: it has a number and the two
    // are the same once normalized.
    static bool serialHolds(QStringView serial, QStringView number);
    // Same name, client and active flag; texts compared as they stand (canonically, unfolded).
    bool hasSameDetails(const Project& other) const;
    Claim claim(const Project& other) const;
    // Searches name, client and (numbered projects only) number.
    bool matches(QStringView query) const;

    // All six keys always written.
    JsonValue toJson(DateCoding dates) const;
    // serial and name required; clientName defaults to empty, isActive to true, updatedAt to
    // the current time and createdAt to unknownCreation.
    static Project fromJson(const QJsonObject& object, DateCoding dates);
};

size_t qHash(const Project& project, size_t seed = 0) noexcept;

} // namespace vok

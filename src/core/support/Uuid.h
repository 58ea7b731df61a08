#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>
#include <optional>

namespace vok {

// A new random (version 4) UUID as 36 upper-case hexadecimal characters with hyphens.
QString newUuidString();
// The canonical text of a UUID.
QString uuidString(const QUuid& uuid);
// The canonical upper-case form of a 36-character UUID text in either case ("8-4-4-4-12" hex
// digits with hyphens, no braces, nothing around it); absent for anything else.
std::optional<QString> canonicalUuid(QStringView text);
bool isUuid(QStringView text);

} // namespace vok

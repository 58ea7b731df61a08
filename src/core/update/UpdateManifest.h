#pragma once

#include "support/Instant.h"
#include "support/JsonWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace vok {

// The update server's description of the newest published version.
struct UpdateManifest {
    QString version;
    // Address of the package; turned into an address only by the update check.
    QString url;
    Instant publishedAt = 0;
    std::optional<QString> notes;
    std::optional<QString> publishedBy;

    bool operator==(const UpdateManifest&) const = default;

    // The release notes as list items: one per line when the notes hold a line feed, else one
    // per sentence; trimmed, one leading "- ", "• " or "* " removed, empty items dropped.
    QStringList noteItems() const;

    // Reads the JSON object with "publishedAt" as internet date-time text (no fraction).
    // Unknown keys are ignored; "notes" and "publishedBy" may be missing or null. Throws
    // DecodingError.
    static UpdateManifest fromJson(const QByteArray& bytes);
    // The same keys, absent optionals left out.
    JsonValue toJson() const;
};

} // namespace vok

#pragma once

#include "support/JsonWriter.h"

#include <QByteArray>
#include <QStringView>

namespace vok {

// What every computer writes in the studio folder has one home and one format: everything lies
// in a hidden data folder, and every record is JSON written the same way, so each program
// version reads what the others wrote.
struct StudioRecord {
    // The hidden folder inside the studio folder that holds all studio data.
    static constexpr QStringView containerName = u".vok";

    // The JSON of every studio folder record: pretty, keys sorted, "/" escaped.
    static QByteArray encode(const JsonValue& value);
};

} // namespace vok

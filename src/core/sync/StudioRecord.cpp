/*
 * Turns a JSON value into bytes through toJson() with one fixed format.
 */
#include "sync/StudioRecord.h"

namespace vok {

QByteArray StudioRecord::encode(const JsonValue& value) {
    JsonFormat format;
    format.pretty = true;
    format.sortedKeys = true;
    format.escapeSlashes = true;
    return toJson(value, format);
}

} // namespace vok

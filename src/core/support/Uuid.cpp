/*
 * Writes and checks UUID text in a single upper-case spelling, so texts made here and texts passed
 * through canonicalUuid can be compared as plain strings.
 */
#include "support/Uuid.h"

namespace vok {

QString uuidString(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidString() {
    return uuidString(QUuid::createUuid());
}

std::optional<QString> canonicalUuid(QStringView text) {
    if (text.size() != 36)
        return std::nullopt;
    // Starts uninitialized: the loop either writes each of the 36 places or returns without this
    // string.
    QString result(36, Qt::Uninitialized);
    QChar* out = result.data();
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            out[i] = c;
        } else if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) {
            out[i] = c;
        } else if (c >= u'a' && c <= u'f') {
            // For 'c' this gives 2 + 'A', which is 'C'.
            out[i] = QChar(c - u'a' + u'A');
        } else {
            return std::nullopt;
        }
    }
    return result;
}

bool isUuid(QStringView text) {
    return canonicalUuid(text).has_value();
}

} // namespace vok

/*
 * Turns failures into sentences a user can read: an Error keeps its text both as QString and as
 * UTF-8, and a FileError ends its sentence with the system's wording for an errno.
 */
#include "support/Error.h"

#include <cstring>

namespace vok {

// The UTF-8 copy is a member so that the pointer what() returns stays valid as long as the error
// itself.
Error::Error(QString description)
    : m_description(std::move(description))
    , m_utf8(m_description.toUtf8()) {}

QString describe(const std::exception& error) {
    if (const auto* described = dynamic_cast<const Error*>(&error))
        return described->description();
    return QString::fromUtf8(error.what());
}

QString systemMessage(int errnum) {
    char buffer[256];
    // GNU strerror_r returns the message, possibly not in the buffer.
    const char* message = strerror_r(errnum, buffer, sizeof buffer);
    return QString::fromLocal8Bit(message);
}

FileError::FileError(const QString& action, const QString& path, int errnum)
    : FileError(action + u' ' + path + QStringLiteral(": ") + systemMessage(errnum) + u'.',
                errnum) {}

} // namespace vok

/*
 * Supplies zones, calendars, wall-clock moments and file helpers for tests that work with files
 * and their modification times.
 */
#pragma once

#include "common/TestFiles.h"
#include "support/Calendar.h"
#include "support/Instant.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <utime.h>

namespace vok::studiotest {

inline QTimeZone amsterdam() {
    return QTimeZone("Europe/Amsterdam");
}

inline Calendar isoIn(const QTimeZone& zone) {
    return Calendar::iso8601(zone);
}

// A wall-clock moment in a zone.
inline Instant at(const QTimeZone& zone, int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    // Counts in whole seconds, so these moments carry no fraction and survive a trip through
    // setModified unchanged.
    return Instant(QDateTime(QDate(y, m, d), QTime(h, mi, s), zone).toSecsSinceEpoch());
}

using testfiles::readFile;
using testfiles::writeFile;

// Sets the access time along with the modification time. A fraction of a second in `t` is cut off.
inline void setModified(const QString& path, Instant t) {
    struct timespec times[2];
    times[0].tv_sec = time_t(t);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

} // namespace vok::studiotest

/*
 * Defines PrintTo overloads that GoogleTest finds by argument-dependent lookup when it prints a
 * value. The ones for Qt's texts therefore sit in Qt's namespace, and those for the records in
 * vok. Both record printers write one line and send their moments through printInstant, so an
 * absent moment reads as none instead of as a number.
 */
#pragma once

#include "model/IdleRule.h"
#include "model/Project.h"
#include "model/TimeEntry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <ostream>

// Readable failure messages for the texts and records the tests compare.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// The items are joined without quotes of their own, so a list of a and b prints as [a, b], and an
// item that holds a comma and a space looks like two.
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}
QT_END_NAMESPACE

namespace vok {

namespace printers {

// A moment as its seconds, to the last bit, or "none".
inline void printInstant(std::optional<Instant> t, std::ostream* out) {
    if (!t) {
        *out << "none";
        return;
    }
    // Seventeen significant digits tell any two doubles apart. At a stream's default of six,
    // 1709643600 would print as 1.70964e+09 and moments seconds apart would look equal.
    const auto precision = out->precision(17);
    *out << *t;
    // The precision stays set on a stream, so it is put back for the numbers the caller prints
    // next.
    out->precision(precision);
}

} // namespace printers

inline void PrintTo(const IdleRule::Action& action, std::ostream* out) {
    switch (action.kind) {
    case IdleRule::Action::Kind::pause:
        *out << "pause(since: " << action.since << ')';
        return;
    case IdleRule::Action::Kind::stop:
        *out << "stop(since: " << action.since << ')';
        return;
    case IdleRule::Action::Kind::nothing:
        *out << "nothing";
        return;
    }
}

inline void PrintTo(const Project& p, std::ostream* out) {
    *out << "Project{" << p.serial.toStdString() << ", \"" << p.name.toStdString() << "\" of \""
         << p.clientName.toStdString() << "\", " << (p.isActive ? "active" : "inactive")
         << ", updated ";
    printers::printInstant(p.updatedAt, out);
    *out << ", created ";
    printers::printInstant(p.createdAt, out);
    *out << '}';
}

// An open session shows none after "to", and one that is not paused shows none before the plus
// sign.
inline void PrintTo(const TimeEntry& e, std::ostream* out) {
    *out << "TimeEntry{" << e.id.toStdString() << " on \"" << e.machineName.toStdString() << "\", ";
    printers::printInstant(e.startedAt, out);
    *out << " to ";
    printers::printInstant(e.endedAt, out);
    *out << ", paused ";
    printers::printInstant(e.pausedAt, out);
    *out << " + " << e.pausedSeconds << " s, " << (e.isInternal ? "internal " : "")
         << e.projectSerial.toStdString() << " \"" << e.projectName.toStdString() << "\" of \""
         << e.clientName.toStdString() << "\", note \"" << e.note.toStdString() << "\", task \""
         << e.task.toStdString() << "\", uploaded ";
    printers::printInstant(e.uploadedAt, out);
    *out << ", created ";
    printers::printInstant(e.createdAt, out);
    *out << ", updated ";
    printers::printInstant(e.updatedAt, out);
    *out << ", deleted ";
    printers::printInstant(e.deletedAt, out);
    *out << '}';
}

} // namespace vok

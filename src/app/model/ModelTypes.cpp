/*
 * Builds the wording and ids of the model's value types from their current fields, storing
 * nothing.
 */
#include "app/model/ModelTypes.h"

namespace vok {

QString rawValue(HistoryScope scope) {
    switch (scope) {
    case HistoryScope::day:
        return QStringLiteral("day");
    case HistoryScope::week:
        return QStringLiteral("week");
    case HistoryScope::month:
        return QStringLiteral("month");
    }
    return {};
}

QString StartingSession::text() const {
    // Both values go in at once, so a "%2" inside a project name stays as typed.
    return QStringLiteral("Starting %1 in %2…").arg(session.projectName, administrationName);
}

QString ProjectTotal::id() const {
    // Only the first entry decides, so reordering internal entries changes the id; an empty list
    // falls back to the serial.
    if (!entries.isEmpty() && entries.first().isInternal)
        return entries.first().id;
    return project.serial;
}

QString StatusMessage::couldNot(const QString& what, const QString& reason) {
    // Trimmed so that a line break at the end cannot hide the full stop: "Disk full.\n" gets no
    // second one.
    QString text = QStringLiteral("Could not %1: %2").arg(what, reason.trimmed());
    // SQLite's own messages end bare; the program's sentences bring their full stop.
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text += u'.';
    return text;
}

QString Connection::title() const {
    switch (kind) {
    case Kind::localOnly:
        return QStringLiteral("On this computer");
    case Kind::shareUnreachable:
        return QStringLiteral("Studio folder unreachable");
    case Kind::shareChecking:
        return QStringLiteral("Studio folder · checking");
    case Kind::shareReachable:
        if (peers == 0)
            return QStringLiteral("Studio folder · no one else yet");
        // One peer gives "1 other computer", three give "3 other computers".
        return QStringLiteral("Studio folder · %1 other computer%2")
            .arg(QString::number(peers), peers == 1 ? QString() : QStringLiteral("s"));
    }
    return {};
}

} // namespace vok

#pragma once

#include "model/IdleRule.h"
#include "model/SearchGuess.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Readable failure messages for the types these tests compare.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os) {
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace vok {

inline void PrintTo(const IdleRule::Action& action, std::ostream* os) {
    switch (action.kind) {
    case IdleRule::Action::Kind::pause:
        *os << "pause(since: " << action.since << ')';
        return;
    case IdleRule::Action::Kind::stop:
        *os << "stop(since: " << action.since << ')';
        return;
    case IdleRule::Action::Kind::nothing:
        *os << "nothing";
        return;
    }
}

} // namespace vok

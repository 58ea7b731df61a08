#pragma once

#include "update/UpdateSession.h"

#include <QIODevice>
#include <QString>
#include <QUrl>
#include <optional>

namespace vok {

// The outcome of one GET through an update session.
struct FetchResult {
    // Set when no answer arrived (refused, timed out, TLS failure): the reason as a sentence.
    std::optional<QString> failure;
    // The HTTP status, when an answer arrived (also when its body was cut short at the cap).
    std::optional<int> status;
    // The address that answered, after any redirects.
    QUrl finalUrl;
    // The body was longer than allowed; the transfer was stopped.
    bool tooLarge = false;
};

// Fetches the address with no cookies, no cache and redirects only to https, writing the body
// to `sink` (up to `maxBytes`). Blocks the calling thread, running a local event loop.
FetchResult fetch(const UpdateSession& session, const QUrl& url, QIODevice& sink, qint64 maxBytes);

} // namespace vok

#pragma once

#include <QSslConfiguration>
#include <chrono>

namespace vok {

// How the updater talks to the update server: an ephemeral connection without cookies or
// cache, within two time limits. Each transfer makes its own QNetworkAccessManager on the
// calling thread.
struct UpdateSession {
    // Longest wait for more data.
    std::chrono::milliseconds requestTimeout{15000};
    // Longest time for the whole transfer.
    std::chrono::milliseconds resourceTimeout{20000};
    // Certificates trusted for the server (the system's by default).
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
};

} // namespace vok

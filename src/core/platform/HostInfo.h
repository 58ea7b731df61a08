#pragma once

#include <QByteArrayView>
#include <QString>

namespace vok {

// This computer's and this user's names as the system gives them.
class HostInfo {
public:
    HostInfo() = delete;

    // PRETTY_HOSTNAME from /etc/machine-info, else the host name.
    static QString localizedName();
    // The full name from the password database (the GECOS field up to its first comma); empty
    // when none is recorded.
    static QString fullUserName();
    // The login name.
    static QString userName();

    // PRETTY_HOSTNAME of a machine-info text (environment-file syntax); empty when absent.
    static QString prettyHostname(QByteArrayView machineInfo);
    // The full-name part of a GECOS field.
    static QString fullNameFromGecos(QByteArrayView gecos);
};

} // namespace vok

#pragma once

#include "model/Administration.h"
#include "platform/Volumes.h"
#include "support/Error.h"
#include "support/Instant.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>

namespace vok {

// An invitation file: everything another computer needs to join a studio in one step.
struct StudioInvite {
    class ReadError : public Error {
    public:
        enum class Kind { notAnInvite, newerFormat, invalid };

        static ReadError notAnInvite();
        static ReadError newerFormat();
        // "This invitation is damaged: " + reason.
        static ReadError invalid(const QString& reason);

        Kind kind() const { return m_kind; }
        const QString& reason() const { return m_reason; }

    private:
        ReadError(Kind kind, QString reason, const QString& description);
        Kind m_kind;
        QString m_reason;
    };

    static constexpr QStringView inviteKind = u"vok-studio-invite";
    static constexpr QStringView fileExtension = u"vok";
    // Files larger than this are not read at all.
    static constexpr qsizetype maximumSize = 65535;
    // The URL schemes of network drives, lower case.
    static const QSet<QString>& networkSchemes();

    QString kind = inviteKind.toString();
    qint64 format = 1;
    QString name;
    Administration::Numbering numbering;
    QString folderPath;                   // the studio folder on the inviting computer
    std::optional<QString> volumeAddress; // how its drive is mounted again
    std::optional<QString> pathInVolume;  // the folder's path inside that drive
    bool uploadsHours = true;
    std::optional<QString> invitedBy;
    Instant createdAt = 0;

    bool operator==(const StudioInvite&) const = default;

    // The invitation for an administration and its studio folder, made now; the drive address
    // and the path inside it come from the mount table.
    static StudioInvite make(const Administration& administration, const QString& folder,
                             bool uploadsHours, const std::optional<QString>& invitedBy,
                             const Volumes& volumes = Volumes::system());

    // Pretty JSON, keys sorted, "/" unescaped, absent fields left out.
    QByteArray encoded() const;
    // The invitation in the bytes once it has passed every check. Throws ReadError only.
    static StudioInvite read(const QByteArray& data);

    // Where the studio folder is on this computer: its own path when that folder exists here,
    // else the same folder on a mounted drive with the same address, looked for in the volume
    // folders and then at every network mount of the mount table; absent when nowhere.
    std::optional<QString> folderHere(const Volumes& volumes = Volumes::system()) const;

    // The share name to show: the address's last path component, or its host.
    std::optional<QString> volumeName() const;

    // The form in which two drive addresses are compared: no user or password, no trailing
    // "/", the scheme and host in lower case, the path as it is.
    static QString comparable(const QString& address);
};

} // namespace vok

#pragma once

#include "platform/Volumes.h"
#include "support/Error.h"

#include <QString>
#include <optional>

namespace vok {

// What the studio folder was when a pass last found the studio in it: where it leads with
// every link resolved, and the drive that holds it. A share that went away leaves its bare
// mount point on the local disk, and a link put in the folder's place leads elsewhere; a pass
// must write into neither, nor count what it wrote there as handed in.
struct StudioFolderIdentity {
    QString folder; // the studio folder as chosen
    QString resolvedPath;
    QString volumeRoot; // the mount point of the drive; empty when the mount table did not say

    bool operator==(const StudioFolderIdentity&) const = default;

    // The text kept in the settings.
    QString encoded() const;
    // Absent for an empty or damaged text.
    static std::optional<StudioFolderIdentity> decode(const QString& text);

    // What is there is not the studio folder it was; the description says why.
    class NotTheStudio : public Error {
    public:
        using Error::Error;
    };
    // An empty folder on this computer's own disk, with nothing remembered: it may be the bare
    // mount point of a share that is down, so it waits until the person says it is the one.
    class Unconfirmed : public NotTheStudio {
    public:
        Unconfirmed();
    };

    // What a folder without ".vok" gets while nothing is remembered, when the caller found it
    // on the root or home file system and the person has not confirmed it.
    enum class EmptyLocalFolder { taken, refused };

    // Whether the folder lies on the file system of "/" or of the home folder, where a share
    // that is not mounted leaves its mount point. Reads the folder: never on the main thread.
    static bool onSystemDrive(const QString& folder);

    // The folder as it is now; absent when it is not a folder.
    static std::optional<StudioFolderIdentity> of(const QString& folder, const Volumes& volumes);

    // Checks the folder before a pass writes into it and gives its identity as found now, to
    // be remembered when it differs; an identity remembered for another folder counts as none.
    // Throws NotTheStudio when it is not the studio folder it was: it now leads elsewhere, it
    // is on another drive, or it has lost its ".vok" folder. A drive mounted below the
    // remembered one is let through: it is the share come back over a bare mount point that
    // was taken for the folder. With nothing remembered, a folder without ".vok" is refused
    // only when it is not on the share whose address is remembered, or with Unconfirmed when
    // `localEmpty` says so. A folder that is not
    // there gives nothing: the pass then fails as for any unreachable folder. Reads the
    // folder: never on the main thread.
    static std::optional<StudioFolderIdentity>
    require(const QString& folder, const std::optional<StudioFolderIdentity>& remembered,
            const QString& rememberedAddress, const Volumes& volumes,
            EmptyLocalFolder localEmpty = EmptyLocalFolder::taken);
};

} // namespace vok

#pragma once

#include <QFileDevice>
#include <QString>

namespace vok {

// A person's sessions, notes and settings are theirs alone: Vok's own folders and the files it
// keeps there are readable by their owner only (0700 folders, 0600 files), as a password
// store's are, whatever the umask. What the person chose (an export saved elsewhere) and what
// is shared with the studio keep the umask.
namespace OwnerOnly {

inline constexpr QFileDevice::Permissions filePermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser;

// What is done with a folder that was there already.
enum class Existing { keep, tighten };

// Makes the folder with its missing parents; the folder itself (Vok's own, not its parents,
// which are the person's) is made owner-only, and tightened when it exists only when asked.
// False when it cannot be made.
bool makeFolder(const QString& path, Existing existing = Existing::keep);

// Makes the file empty and owner-only when it is missing, or else tightens it.
void makeFile(const QString& path);

// Takes group's and others' rights from a file or folder of this user's; a link, what another
// user owns and what is missing are left alone. Never follows a link.
void tighten(const QString& path);

} // namespace OwnerOnly

} // namespace vok

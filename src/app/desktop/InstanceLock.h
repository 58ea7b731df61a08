#pragma once

#include <QString>
#include <chrono>
#include <optional>

namespace vok {

// The lock in the data folder that keeps a second launch from running beside the first on the
// same books, whether either has a session bus or not. Its file names the holder in the lines
// Qt's QLockFile writes (process id, program, computer), so an older Vok reads it, and the
// holder keeps it locked with flock for as long as it runs: the kernel, not the file's age or
// content, tells whether a live process holds it.
class InstanceLock {
public:
    explicit InstanceLock(QString fileName);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    const QString& fileName() const { return m_fileName; }
    bool isLocked() const { return m_fd >= 0; }
    // Removes the file while still holding it, so no launch takes it over in between, and
    // lets go.
    void unlock();

private:
    friend bool takeInstanceLock(InstanceLock& lock, int waitMs, QString* blocked);
    QString m_fileName;
    int m_fd = -1;
};

// Takes the lock, making its folder as needed. False only when a live process holds it (or a
// launch that is making it); whatever no live process holds is taken over: a lock whose holder
// ended (also while the kernel still keeps that holder's files, as for a zombie whose read of
// a hung share never returns), one a launch died before writing, one naming another computer
// or this very process, a link, a pipe or an empty folder, and the same at the turn to remove
// it. A folder where no lock can be made stops nothing. Waits up to `waitMs` for a holder that
// is ending, and a few seconds for a launch that is making its lock. Also false, with
// `blocked` set to what to tell the person, when what stands at the lock's place is not Vok's
// to remove (a folder with files in it, a file it may not read), the folder is read-only, a
// start stopped halfway holds the turn to remove what was left, or a lock still being made
// when the wait for it ends keeps being changed.
bool takeInstanceLock(InstanceLock& lock, int waitMs = 0, QString* blocked = nullptr);

// Test seam: how long a launch waits for a lock that is being made; returns the wait it
// replaces.
std::chrono::milliseconds replaceLockBeingMadeWait(std::chrono::milliseconds wait);

// The live process that holds the lock at `path`, if one does.
struct LockHolder {
    qint64 pid = 0;
    // Empty when it is this computer.
    QString otherComputer;
};
std::optional<LockHolder> liveLockHolder(const QString& path);

} // namespace vok

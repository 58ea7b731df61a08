#pragma once

// What the tests of the launch lock share: locks left as a Vok or a launch leaves them, and a
// way to talk with a forked launch.

#include "app/desktop/InstanceLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <gtest/gtest.h>

#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vok::testing {

// A lock file naming another process as its holder, locked by this process as its holder's
// open file would be: as a holder that ended while the kernel still holds its files. The
// returned descriptor keeps the lock.
inline int holdLock(const QString& lockPath, qint64 pid, const QString& host) {
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const QByteArray lines = QByteArray::number(pid) + "\nVok\n" + host.toUtf8() + '\n';
    if (fd < 0 || ::write(fd, lines.constData(), size_t(lines.size())) != lines.size() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        ADD_FAILURE() << "no lock file to hold";
    return fd;
}

inline char processState(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return '?';
    const QByteArray line = stat.readLine();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state >= 2 && state < line.size() ? line.at(state) : '?';
}

// One way between this process and a forked launch, a record at a time. A reader never waits
// for ever on a launch that died without a word.
struct Pipe {
    struct Word {
        pid_t from = 0;
        char what = 0;
    };
    Pipe() {
        if (::pipe2(fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe";
    }
    ~Pipe() {
        closeWriting();
        ::close(fds[0]);
    }
    void send(char what) const {
        const Word word{::getpid(), what};
        if (::write(fds[1], &word, sizeof word) != sizeof word)
            ::_exit(3);
    }
    // A word with what 0 when the writers have all gone or none spoke within a minute.
    Word receive() const {
        Word word;
        pollfd wait{fds[0], POLLIN, 0};
        if (::poll(&wait, 1, 60'000) != 1 || ::read(fds[0], &word, sizeof word) != sizeof word)
            return {};
        return word;
    }
    // Every writer closing its end tells every reader at once.
    void closeWriting() {
        if (fds[1] >= 0)
            ::close(fds[1]);
        fds[1] = -1;
    }
    int fds[2] = {-1, -1};
};

// A lock file left by a Vok that ended without letting go, as a killed one leaves it.
inline void leaveLockOfGoneVok(const QString& lockPath) {
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        InstanceLock killed(lockPath);
        ::_exit(takeInstanceLock(killed) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

inline qint64 lockHolder(const QString& lockPath) {
    qint64 pid = 0;
    return QLockFile(lockPath).getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

// Sets a file's times an hour back, as for one a launch left long ago.
inline void makeOld(const QString& path) {
    const timespec hourAgo{::time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

} // namespace vok::testing

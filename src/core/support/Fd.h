#pragma once

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vok {

// An open file descriptor, closed when it goes out of scope.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now and reports the close's errno (0 when it succeeded).
    int reset() {
        int error = 0;
        if (m_fd >= 0 && ::close(m_fd) != 0)
            error = errno;
        m_fd = -1;
        return error;
    }

private:
    int m_fd;
};

// Flushes what is at the path to disk; for a folder, the renames done in it. A failure is let
// go: the data itself was written already.
inline void syncPath(const char* path, int flags) {
    const Fd fd(::open(path, O_RDONLY | O_CLOEXEC | flags));
    if (fd.isOpen())
        ::fsync(fd.get());
}

} // namespace vok

#pragma once

#include "app/model/SavedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <limits>
#include <unistd.h>

namespace vok::testing {

// What the disk of a FullDisk takes.
struct DiskRoom {
    long long room = 0;
    int error = ENOSPC;
    long long longestWrite = std::numeric_limits<long long>::max();
    int syncError = 0;
    int interruptEvery = 0; // 0: never
};

// While one lives, the program's saved files go to a disk that takes `room` more bytes, in
// writes of at most `longestWrite` bytes each, and then refuses the rest with `error`
// (ENOSPC: a full disk). With `syncError` the bytes are taken but flushing them fails, as on a
// share that fills up only when the data arrive. Every so often a write is interrupted by a
// signal first, which a writer must shrug off.
class FullDisk {
public:
    explicit FullDisk(DiskRoom disk)
        : m_before(replaceFileWriteCalls({.write = &write, .sync = &sync})) {
        s_disk = disk;
        s_room = disk.room;
        s_writes = 0;
    }
    FullDisk()
        : FullDisk(DiskRoom{}) {}
    ~FullDisk() { replaceFileWriteCalls(m_before); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    static ssize_t write(int descriptor, const void* data, size_t size) {
        if (s_disk.interruptEvery > 0 && ++s_writes % s_disk.interruptEvery == 0) {
            errno = EINTR;
            return -1;
        }
        const long long room = s_room.load();
        if (room <= 0) {
            errno = s_disk.error;
            return -1;
        }
        const auto most = static_cast<size_t>(std::min(room, s_disk.longestWrite));
        const ssize_t written = ::write(descriptor, data, std::min(size, most));
        if (written > 0)
            s_room -= written;
        return written;
    }
    static int sync(int descriptor) {
        if (s_disk.syncError != 0) {
            errno = s_disk.syncError;
            return -1;
        }
        return ::fdatasync(descriptor);
    }

    static inline DiskRoom s_disk;
    static inline std::atomic<long long> s_room{0};
    static inline std::atomic<long long> s_writes{0};
    FileWriteCalls m_before;
};

} // namespace vok::testing

#pragma once

#include "support/Error.h"

#include <atomic>
#include <memory>

namespace vok {

// The studio folder chosen with sharing on, as one choice: it ends when sharing is turned off
// or another folder is chosen. A pass copies it at its start and its worker asks before every
// write, so nothing it still had to write lands in a folder that is no longer the one chosen.
class FolderChoice {
public:
    // Thrown by a write that found its choice ended; the pass ends without a word.
    class Ended : public Error {
    public:
        Ended();
    };

    // One that never ends: a hand-in by hand goes where it was asked to and says where.
    FolderChoice() = default;
    static FolderChoice made();

    bool stands() const { return !m_ended || !m_ended->load(); }
    // Throws Ended once it has ended.
    void require() const;
    void end() const;

private:
    std::shared_ptr<std::atomic<bool>> m_ended;
};

} // namespace vok

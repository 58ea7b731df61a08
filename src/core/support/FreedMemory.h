#pragma once

namespace vok {

// What work on the whole history frees goes back to the system. glibc's allocator keeps it
// otherwise: after freeing a large block it raises the size from which blocks come straight
// from the system (up to 32 MB) and the free space it leaves at the end of a thread's arena
// (up to 64 MB), so the large blocks of the next long export stay in worker threads' arenas;
// and free pages inside an arena are never handed back by themselves.

// Holds both sizes at glibc's starting values for good, so a large block goes back to the
// system as it is freed. Call once, early; calling again changes nothing.
void keepLargeBlocksOutOfArenas();

// Hands the free pages of every arena back to the system. Takes a few milliseconds on a large
// heap: call it on a worker once bulk work has let go of its data.
void releaseFreedMemory();

} // namespace vok

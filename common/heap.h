// Handing freed memory back to the system. glibc keeps freed heap blocks resident (and, once a
// large block has been freed, serves ever larger ones from the heap), so after a burst that let a
// lot go, what was freed would stay with the process; elsewhere the allocator returns it itself.
#pragma once

#include <cstdint>

namespace heap {

// Gives what the allocator holds free back to the system, where that has to be asked for.
void returnFreedMemory();

// Blocks from kSeparateBlockSize up get a mapping of their own, unmapped when freed. glibc
// otherwise raises that size each time it frees such a block, up to 32 MiB, and from then on
// serves frames of megabytes from the heap, where they stay resident once freed. For a program
// that handles large messages; call once, at its start.
inline constexpr int kSeparateBlockSize = 256 * 1024;
void keepLargeBlocksSeparate();

// The same once things have been quiet for kQuietPeriodMs: a burst lets its memory go over many
// turns of the event loop (connections closing one by one, views deleted later), and a return
// made at its first release leaves the rest resident. Each call pushes the return back, so a
// burst gives one. Needs the calling thread's event loop; GUI thread only.
inline constexpr int kQuietPeriodMs = 500;
void returnFreedMemorySoon();
// Whether a return is waiting for the quiet period, and how many scheduled returns were made:
// for tests.
bool freedMemoryReturnPending();
std::uint64_t scheduledReturnsMade();

} // namespace heap

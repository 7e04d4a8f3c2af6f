#pragma once

#include <cstdint>

namespace bench
{
/** Heap operations seen by the replaced global operator new / operator delete. */
struct AllocationCounts
{
    uint64_t allocations = 0;
    uint64_t deallocations = 0;
    uint64_t bytes = 0;     ///< bytes requested by the allocations
    uint64_t mallocs = 0;   ///< of the allocations, those made with malloc/calloc/realloc directly

    AllocationCounts operator- (const AllocationCounts& earlier) const
    {
        return { allocations - earlier.allocations, deallocations - earlier.deallocations, bytes - earlier.bytes,
                 mallocs - earlier.mallocs };
    }
};

/** Counts every heap allocation of the process, and separately those of marked threads.

    Linking AllocationCounter.cpp replaces the global operator new and delete (all forms) and
    also wraps malloc, calloc, realloc and free, because some library code (JUCE's MIDI
    messages and heap blocks, for one) takes its memory with malloc directly. An operator new
    counts once, not again as the malloc behind it. The counters are plain atomics, so counting
    costs a few nanoseconds and never allocates.
*/
class AllocationCounter
{
public:
    /** Counts of all threads since the start of the process. */
    static AllocationCounts allThreads();

    /** Counts of the calling thread, made while it was marked. */
    static AllocationCounts thisThread();

    /** Starts or stops counting the calling thread's own operations. */
    static void markThisThread (bool marked);

    /** Prints a backtrace to standard error for each of the calling thread's next count
        allocations (while it is marked), to find where they come from. */
    static void traceThisThread (int count);

    /** Prints a backtrace to standard error for each of the next count allocations of any
        thread (the input thread's, for example). */
    static void traceAllThreads (int count);
};
} // namespace bench

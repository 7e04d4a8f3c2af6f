/*
 * Replaces the global operator new and delete and wraps malloc, calloc, realloc and free, so that
 * heap requests are counted on their way to the C library. The library's own functions are looked
 * up on first use; what the lookup itself asks for comes from a small static arena. Counts go to
 * process-wide atomics and, on a marked thread, to thread-local ones as well, and a trace budget
 * can print where the next allocations come from. The operators call the raw functions behind the
 * wrappers, which keeps one new from counting twice.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

//==============================================================================
// The C library's own allocator, found behind our malloc wrappers.
namespace bench
{
namespace
{
    using MallocFunction = void* (*) (std::size_t);
    using CallocFunction = void* (*) (std::size_t, std::size_t);
    using ReallocFunction = void* (*) (void*, std::size_t);
    using FreeFunction = void (*) (void*);

    // Null until resolveLibraryAllocator() has run; the code tests the pointer it needs, so
    // whichever call comes first triggers the lookup.
    MallocFunction libraryMalloc = nullptr;
    CallocFunction libraryCalloc = nullptr;
    ReallocFunction libraryRealloc = nullptr;
    FreeFunction libraryFree = nullptr;

    // dlsym itself may ask for memory (with calloc) before the real functions are known.
    alignas (16) char bootstrapArena[8192];
    std::size_t bootstrapUsed = 0;
    // While true, malloc and calloc serve from the arena instead of starting a second lookup
    // inside the first.
    bool resolving = false;

    bool isBootstrapMemory (void* pointer)
    {
        auto* p = static_cast<char*> (pointer);
        return p >= bootstrapArena && p < bootstrapArena + sizeof (bootstrapArena);
    }

    // Hands out the arena from front to back in steps of 16 bytes, which keeps the blocks aligned:
    // a request for 20 bytes takes (20 + 15) / 16 * 16 = 32. Returns null once the rest is too
    // small.
    void* bootstrapAllocate (std::size_t size)
    {
        const auto rounded = (size + 15) / 16 * 16;

        if (bootstrapUsed + rounded > sizeof (bootstrapArena))
            return nullptr;

        auto* pointer = bootstrapArena + bootstrapUsed;
        bootstrapUsed += rounded;
        return pointer; // zeroed: static storage, never reused
    }

    void resolveLibraryAllocator()
    {
        // The process is still single-threaded when the first allocation happens.
        resolving = true;
        // RTLD_NEXT looks past this object's own definitions; an ordinary lookup could find the
        // wrappers again, and they would call themselves without end.
        libraryMalloc = reinterpret_cast<MallocFunction> (::dlsym (RTLD_NEXT, "malloc"));
        libraryCalloc = reinterpret_cast<CallocFunction> (::dlsym (RTLD_NEXT, "calloc"));
        libraryRealloc = reinterpret_cast<ReallocFunction> (::dlsym (RTLD_NEXT, "realloc"));
        libraryFree = reinterpret_cast<FreeFunction> (::dlsym (RTLD_NEXT, "free"));
        resolving = false;
    }
} // namespace
} // namespace bench

namespace bench
{
namespace
{
    std::atomic<uint64_t> allAllocations { 0 };
    std::atomic<uint64_t> allDeallocations { 0 };
    std::atomic<uint64_t> allBytes { 0 };
    std::atomic<uint64_t> allMallocs { 0 };
    std::atomic<int> anyThreadTracesLeft { 0 };

    // Constant-initialised thread-locals: safe to touch from inside operator new at any time.
    thread_local bool threadMarked = false;
    thread_local bool insideTrace = false;
    thread_local int tracesLeft = 0;
    thread_local AllocationCounts threadCounts;

    void traceAllocation (std::size_t size)
    {
        // backtrace() may allocate with malloc the first time (it loads the unwinder); that is
        // not operator new, but the guard keeps any nested call from tracing itself.
        insideTrace = true;

        char header[128];
        const auto headerLength = std::snprintf (header, sizeof (header), "--- allocation of %zu bytes on thread %ld%s:\n",
                                                 size, static_cast<long> (::gettid()), threadMarked ? " (session thread)" : "");
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, header, static_cast<size_t> (headerLength));

        void* frames[32];
        const auto depth = ::backtrace (frames, 32);
        ::backtrace_symbols_fd (frames, depth, STDERR_FILENO);
        insideTrace = false;
    }

    // Adds one request to the process totals and, on a marked thread, to its own. The bytes are
    // those asked for, before any rounding, and freeing does not take them off again.
    void countAllocation (std::size_t size, bool direct)
    {
        allAllocations.fetch_add (1, std::memory_order_relaxed);
        allBytes.fetch_add (size, std::memory_order_relaxed);

        if (direct)
            allMallocs.fetch_add (1, std::memory_order_relaxed);

        if (threadMarked)
        {
            ++threadCounts.allocations;
            threadCounts.bytes += size;
            threadCounts.mallocs += direct ? 1 : 0;

            // The thread's own budget goes first, and the return keeps one allocation from being
            // printed twice or using up the shared budget too.
            if (tracesLeft > 0 && ! insideTrace)
            {
                --tracesLeft;
                traceAllocation (size);
                return;
            }
        }

        // Two threads may both see 1 left: fetch_sub then gives 1 to one, which traces, and 0 to
        // the other, which does not. The counter then stands at -1, and the load keeps later calls
        // from lowering it further.
        if (anyThreadTracesLeft.load (std::memory_order_relaxed) > 0 && ! insideTrace
            && anyThreadTracesLeft.fetch_sub (1) > 0)
            traceAllocation (size);
    }

    void countDeallocation (void* pointer)
    {
        if (pointer == nullptr)
            return;

        allDeallocations.fetch_add (1, std::memory_order_relaxed);

        if (threadMarked)
            ++threadCounts.deallocations;
    }

    void* rawAllocate (std::size_t size)
    {
        if (libraryMalloc == nullptr)
            resolveLibraryAllocator();

        return libraryMalloc (size);
    }

    // Arena blocks stay where they are, since the library must not be handed a pointer it did not
    // allocate.
    void rawFree (void* pointer)
    {
        if (pointer == nullptr || isBootstrapMemory (pointer))
            return;

        if (libraryFree == nullptr)
            resolveLibraryAllocator();

        libraryFree (pointer);
    }

    void* allocate (std::size_t size)
    {
        countAllocation (size, false);

        // A request for 0 bytes is made as 1, since malloc may answer null for 0 while operator
        // new must return a real pointer; the count still records 0 bytes.
        if (auto* pointer = rawAllocate (size == 0 ? 1 : size))
            return pointer;

        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        countAllocation (size, false);
        const auto align = static_cast<std::size_t> (alignment);
        // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) /
        // 64 * 64 = 128, and 0 bytes become one whole alignment unit below.
        const auto rounded = (size + align - 1) / align * align;

        if (auto* pointer = std::aligned_alloc (align, rounded == 0 ? align : rounded))
            return pointer;

        throw std::bad_alloc();
    }

    // Calls rawFree rather than free, which would count the deallocation a second time. It serves
    // the aligned forms too, because memory from aligned_alloc goes back through the ordinary
    // free.
    void release (void* pointer) noexcept
    {
        countDeallocation (pointer);
        rawFree (pointer);
    }
} // namespace

AllocationCounts AllocationCounter::allThreads()
{
    return { allAllocations.load(), allDeallocations.load(), allBytes.load(), allMallocs.load() };
}

AllocationCounts AllocationCounter::thisThread() { return threadCounts; }

// Marking resets nothing: the counts go on from where they stood, so measure a stretch by
// subtracting an earlier thisThread().
void AllocationCounter::markThisThread (bool marked) { threadMarked = marked; }

void AllocationCounter::traceThisThread (int count) { tracesLeft = count; }

void AllocationCounter::traceAllThreads (int count) { anyThreadTracesLeft = count; }
} // namespace bench

//==============================================================================
// The replaced global allocation functions.
void* operator new (std::size_t size) { return bench::allocate (size); }
void* operator new[] (std::size_t size) { return bench::allocate (size); }
void* operator new (std::size_t size, std::align_val_t alignment) { return bench::allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return bench::allocateAligned (size, alignment); }

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms must report failure as null, so the bad_alloc ends here.
    try { return bench::allocate (size); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return bench::allocate (size); } catch (...) { return nullptr; }
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return bench::allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try { return bench::allocateAligned (size, alignment); } catch (...) { return nullptr; }
}

void operator delete (void* pointer) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer) noexcept { bench::release (pointer); }
void operator delete (void* pointer, std::size_t) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer, std::size_t) noexcept { bench::release (pointer); }
void operator delete (void* pointer, std::align_val_t) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer, std::align_val_t) noexcept { bench::release (pointer); }
void operator delete (void* pointer, std::size_t, std::align_val_t) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer, std::size_t, std::align_val_t) noexcept { bench::release (pointer); }
void operator delete (void* pointer, const std::nothrow_t&) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer, const std::nothrow_t&) noexcept { bench::release (pointer); }
void operator delete (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { bench::release (pointer); }
void operator delete[] (void* pointer, std::align_val_t, const std::nothrow_t&) noexcept { bench::release (pointer); }

//==============================================================================
// malloc and its kin, counted and handed on to the C library. Aligned allocations
// (aligned_alloc, posix_memalign) go to the C library uncounted; free takes them back.
extern "C"
{
void* malloc (std::size_t size)
{
    if (bench::resolving)
        return bench::bootstrapAllocate (size);

    bench::countAllocation (size, true);
    return bench::rawAllocate (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    // The comma expression runs the lookup on the first call and then tests again, so the arena
    // also serves if calloc stays unresolved.
    if (bench::resolving || (bench::libraryCalloc == nullptr && (bench::resolveLibraryAllocator(), bench::libraryCalloc == nullptr)))
        return bench::bootstrapAllocate (count * size);

    bench::countAllocation (count * size, true);
    return bench::libraryCalloc (count, size);
}

void* realloc (void* pointer, std::size_t size)
{
    if (bench::libraryRealloc == nullptr)
        bench::resolveLibraryAllocator();

    if (pointer != nullptr && bench::isBootstrapMemory (pointer))
    {
        // Moves out of the bootstrap arena; its old size is unknown but at most what is left.
        auto* moved = bench::rawAllocate (size);
        // For a block 64 bytes into the arena this is 8192 - 64 = 8128: a new size of 100 copies
        // 100 bytes, one of 10000 copies 8128. Bytes beyond the old block may come along, but
        // nothing past the arena is read.
        const auto available = static_cast<std::size_t> (bench::bootstrapArena + sizeof (bench::bootstrapArena) - static_cast<char*> (pointer));

        if (moved != nullptr)
            std::memcpy (moved, pointer, size < available ? size : available);

        return moved;
    }

    // Counts as an allocation of the full new size, plus a deallocation when there was an old
    // block, whether or not the block moves.
    bench::countAllocation (size, true);

    if (pointer != nullptr)
        bench::countDeallocation (pointer);

    return bench::libraryRealloc (pointer, size);
}

void free (void* pointer)
{
    bench::countDeallocation (pointer);
    bench::rawFree (pointer);
}
}

/*
 * Replaces the global operator new and delete with versions that record each request in two
 * process-wide atomics before the memory is taken. A counter notes the running total when it
 * starts and subtracts it later, so that total is never reset. A maximum cannot be subtracted, so
 * the constructor swaps it for 0 and the destructor merges the saved value back. Nested counters
 * must therefore go in the reverse order of their making.
 */
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
// Lets the file build without valgrind's header; counts() then returns true.
#define RUNNING_ON_VALGRIND 0
#endif

// Kept in a file of their own: the compiler must not see these bodies next to
// new-expressions, or it warns that memory from operator new goes to free().

namespace {

std::atomic<uint64_t> allocations{0};
// The largest request since the innermost living counter began.
std::atomic<size_t> largest{0};

void raiseLargest(size_t size)
{
    size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen with the current value, so the loop ends once this size is
    // stored or another thread has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}

void *allocate(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    raiseLargest(size);
    // malloc(0) may return null, which the callers would take for failure, so an empty request
    // asks for one byte. It is still recorded as size 0.
    return std::malloc(size ? size : 1);
}

void *allocateAligned(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    raiseLargest(size);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    const std::size_t rounded = ((size ? size : 1) + align - 1) / align * align;
    // With alignment 16, size 10 gives (10 + 15) / 16 * 16 = 16 and size 17 gives 32; size 0 is
    // taken as 1 and gives 16.
    return std::aligned_alloc(align, rounded);
}

} // namespace

bool AllocationCounter::counts()
{
    return RUNNING_ON_VALGRIND == 0;
}

AllocationCounter::AllocationCounter()
    : m_start(allocations.load(std::memory_order_relaxed)),
      m_enclosingLargest(largest.exchange(0, std::memory_order_relaxed))
{
}

AllocationCounter::~AllocationCounter()
{
    // Raises instead of storing: if the outer counter had seen 40 and this one 100, 100 stays; had
    // the outer one seen 300, 300 comes back.
    raiseLargest(m_enclosingLargest);
}

uint64_t AllocationCounter::count() const
{
    return allocations.load(std::memory_order_relaxed) - m_start;
}

size_t AllocationCounter::largestRequest() const
{
    return largest.load(std::memory_order_relaxed);
}

void *operator new(std::size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    // The request is counted once, in the single-object form, which also throws on failure.
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}

void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
    return allocate(size);
}

void *operator new(std::size_t size, std::align_val_t alignment)
{
    if (void *p = allocateAligned(size, alignment))
        return p;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size, std::align_val_t alignment)
{
    return operator new(size, alignment);
}

void *operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocateAligned(size, alignment);
}

void *operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t &) noexcept
{
    return allocateAligned(size, alignment);
}

// free() accepts memory from both malloc and aligned_alloc, so the aligned and plain forms of
// delete can share one body.
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { std::free(p); }

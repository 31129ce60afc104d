#include "keymapfile_allocation_probe.h"

#include <cstdlib>
#include <new>

// Kept in a file of their own: the compiler must not see these bodies next to
// new-expressions, or it warns that memory from operator new goes to free().

namespace {

bool probeArmed = false;
size_t largestRequest = 0;

void *allocate(size_t size)
{
    if (probeArmed && size > largestRequest)
        largestRequest = size;
    return std::malloc(size ? size : 1);
}

void *allocateOrThrow(size_t size)
{
    if (void *p = allocate(size))
        return p;
    throw std::bad_alloc();
}

} // namespace

AllocationProbe::AllocationProbe()
{
    largestRequest = 0;
    probeArmed = true;
}

AllocationProbe::~AllocationProbe()
{
    probeArmed = false;
}

size_t AllocationProbe::largest() const
{
    return largestRequest;
}

void *operator new(size_t size) { return allocateOrThrow(size); }
void *operator new[](size_t size) { return allocateOrThrow(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocate(size); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

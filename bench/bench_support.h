#pragma once
// Shared by the benchmark programs: a count of heap allocations.
//
// bench_support.cpp replaces the global operator new and delete (every form)
// for the whole program, so that a benchmark can report how many allocations
// the code under test made per item. Allocations made by C libraries through
// malloc directly are not counted.

#include <cstdint>

namespace BenchSupport {

// Calls of any global operator new since the program started.
uint64_t allocationCount();

// Counts the allocations made during its lifetime.
class AllocationCounter {
public:
    AllocationCounter() : m_start(allocationCount()) {}
    uint64_t count() const { return allocationCount() - m_start; }

private:
    uint64_t m_start;
};

} // namespace BenchSupport

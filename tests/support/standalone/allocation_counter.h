#pragma once
// AllocationCounter: what the program asked of the global operator new while
// the counter lived: how many calls, and the largest size asked for in one.
//
// allocation_counter.cpp replaces every form of the global operator new and
// delete for the whole program, forwarding to malloc and free. Link the object
// library vesk_allocation_counter directly, so that the replacement is always
// part of the program (a static library member could be left out, and every
// count would then read 0). Memory that C libraries take from malloc directly
// is not seen. The totals are atomic, so threads may share them.
//
// Counters nest: one made while another lives reports its own lifetime only;
// once it is gone, the outer one's largest request covers both.
//
// Under valgrind memcheck (./dev memcheck) valgrind's own operator new takes
// the place of ours, so nothing is counted: tests that count skip themselves
// there (counts(), NotCountingReason).

#include <cstddef>
#include <cstdint>

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter &) = delete;
    AllocationCounter &operator=(const AllocationCounter &) = delete;

    // Whether calls are counted at all in this run: false under valgrind.
    static bool counts();
    static constexpr const char *NotCountingReason =
        "runs under valgrind, whose operator new replaces the counting one: nothing would be counted";

    // Calls of any global operator new so far.
    uint64_t count() const;
    // The largest size asked of one of them so far; 0 when there was none.
    size_t largestRequest() const;

private:
    uint64_t m_start;
    size_t m_enclosingLargest;  // given back to the enclosing counter when this one goes
};

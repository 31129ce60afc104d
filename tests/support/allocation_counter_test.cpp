// The zero-allocation tests and the benchmarks read their figures from the
// counter: it has to see every form of operator new, or a figure could read 0
// for want of counting.

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "allocation_counter.h"

namespace {

// Where a pointer goes so that the compiler cannot drop the allocation.
void *volatile kept = nullptr;

struct NewForm {
    const char *name;
    void (*allocateAndFree)(std::size_t size);
};

constexpr std::align_val_t Alignment{64};

// The operators are called directly: a new expression may be left out by the compiler and could
// ask for more than the size given. Each entry frees with the delete that matches, since memory
// from an aligned or array form must go back through its counterpart.
const NewForm newForms[] = {
    {"Plain", [](std::size_t size) { kept = ::operator new(size); ::operator delete(kept); }},
    {"Array", [](std::size_t size) { kept = ::operator new[](size); ::operator delete[](kept); }},
    {"Nothrow", [](std::size_t size) { kept = ::operator new(size, std::nothrow); ::operator delete(kept); }},
    {"NothrowArray",
     [](std::size_t size) { kept = ::operator new[](size, std::nothrow); ::operator delete[](kept); }},
    {"Aligned",
     [](std::size_t size) { kept = ::operator new(size, Alignment); ::operator delete(kept, Alignment); }},
    {"AlignedArray",
     [](std::size_t size) { kept = ::operator new[](size, Alignment); ::operator delete[](kept, Alignment); }},
    {"AlignedNothrow",
     [](std::size_t size) {
         kept = ::operator new(size, Alignment, std::nothrow);
         ::operator delete(kept, Alignment, std::nothrow);
     }},
    {"AlignedNothrowArray",
     [](std::size_t size) {
         kept = ::operator new[](size, Alignment, std::nothrow);
         ::operator delete[](kept, Alignment, std::nothrow);
     }},
};

class AllocationCounterForm : public testing::TestWithParam<NewForm> {};

TEST_P(AllocationCounterForm, CountsTheCallAndItsSize)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    // Made right before the call, so that what gtest allocated earlier is not counted.
    const AllocationCounter allocations;
    GetParam().allocateAndFree(1000);
    // Exactly one: a form that passes its request on to another counted form must not make it 2.
    EXPECT_EQ(allocations.count(), 1u);
    EXPECT_EQ(allocations.largestRequest(), 1000u);
}

INSTANTIATE_TEST_SUITE_P(Forms, AllocationCounterForm, testing::ValuesIn(newForms),
                         [](const testing::TestParamInfo<NewForm> &info) { return std::string(info.param.name); });

TEST(AllocationCounter, NestedCountersSeeTheirOwnLifetimeAndTheOuterOneSeesBoth)
{
    if (!AllocationCounter::counts())
        GTEST_SKIP() << AllocationCounter::NotCountingReason;
    const AllocationCounter outer;
    newForms[0].allocateAndFree(10);
    {
        // Starts from zero although the outer counter has already seen a request of 10 bytes.
        const AllocationCounter inner;
        EXPECT_EQ(inner.count(), 0u);
        EXPECT_EQ(inner.largestRequest(), 0u);
        newForms[0].allocateAndFree(500);
        newForms[0].allocateAndFree(20);
        EXPECT_EQ(inner.count(), 2u);
        EXPECT_EQ(inner.largestRequest(), 500u);
    }
    // The requests were 10, 500 and 20, so the outer counter has 3 calls and a largest of 500, the
    // inner one 2 calls and 500.
    EXPECT_EQ(outer.count(), 3u);
    EXPECT_EQ(outer.largestRequest(), 500u);
    {
        // A second inner counter must not inherit the 500 of the one before; its largest is its
        // own 30.
        const AllocationCounter inner;
        newForms[0].allocateAndFree(30);
        EXPECT_EQ(inner.largestRequest(), 30u);
    }
    EXPECT_EQ(outer.largestRequest(), 500u) << "a smaller inner request leaves the outer figure";
}

} // namespace

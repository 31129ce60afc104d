// The VT that the previous and next console combinations go to: the nearest
// one in use before or after the active VT, wrapping round as the kernel's
// own keyboard does.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "vvtneighbours.h"

namespace {

// VT_GETSTATE's mask of the VTs in use; tty0 (bit 0) is always in it.
uint16_t inUse(std::initializer_list<int> vts)
{
    uint16_t mask = 1;
    for (const int vt : vts)
        mask = uint16_t(mask | (1u << vt));
    return mask;
}

struct Case {
    int active;
    uint16_t inUse;
    int previous;
    int next;
};

const Case Cases[] = {
    {2, inUse({1, 2, 3}), 1, 3},
    {1, inUse({1, 2, 3}), 3, 2},       // wraps round from the first to the last in use
    {3, inUse({1, 2, 3}), 2, 1},       // and from the last to the first
    {1, inUse({1, 4, 7}), 7, 4},       // VTs not in use are passed over
    {5, inUse({1, 4, 7}), 4, 7},       // the active one need not be in the mask
    {1, inUse({1}), 0, 0},             // no other VT: no switch
    {1, inUse({}), 0, 0},
    {15, inUse({1, 15}), 1, 1},
    {20, inUse({2, 9}), 9, 2},         // a VT above the mask's reach still finds its neighbours
};

TEST(VtNeighbours, PreviousAndNextAreTheNearestInUseWrappingRound)
{
    for (const Case &c : Cases) {
        EXPECT_EQ(VVtNeighbours::previous(c.active, c.inUse), c.previous) << "from VT " << c.active;
        EXPECT_EQ(VVtNeighbours::next(c.active, c.inUse), c.next) << "from VT " << c.active;
    }
}

} // namespace

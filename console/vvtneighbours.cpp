/*
 * Walks from the active VT one number at a time, down for previous() and up for next(), until it
 * meets one in use.
 */
#include "vvtneighbours.h"

#include <linux/vt.h>

namespace {

// VT_GETSTATE's mask has one bit per VT from 1 to 15 (bit 0 stands for tty0).
constexpr int LastInMask = 15;

bool inUse(int vt, uint16_t mask)
{
    // The range check comes first, so the shift stays within the mask.
    return vt >= 1 && vt <= LastInMask && (mask >> vt) & 1;
}

int neighbour(int active, uint16_t mask, int step)
{
    // With VTs 1 and 2 in use (mask 0x6) and 2 active, stepping up passes 3 to 63, wraps to 1 and
    // returns it.
    int vt = active;
    for (int tried = 0; tried < MAX_NR_CONSOLES; ++tried) {
        vt += step;
        if (vt < 1)
            vt = MAX_NR_CONSOLES;
        else if (vt > MAX_NR_CONSOLES)
            vt = 1;
        if (vt == active)
            return 0;
        if (inUse(vt, mask))
            return vt;
    }
    return 0;
}

} // namespace

int VVtNeighbours::previous(int active, uint16_t inUse)
{
    return neighbour(active, inUse, -1);
}

int VVtNeighbours::next(int active, uint16_t inUse)
{
    return neighbour(active, inUse, +1);
}

#pragma once
// AllocationProbe: notes the largest request made of the global allocation
// functions while it lives. The test program replaces those functions
// (keymapfile_allocation_probe.cpp) with ones that report to the probe.

#include <cstddef>

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe &) = delete;
    AllocationProbe &operator=(const AllocationProbe &) = delete;

    size_t largest() const;
};

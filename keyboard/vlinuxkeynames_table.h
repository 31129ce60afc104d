#pragma once
// One row of the generated Linux key name table (vlinuxkeynames.h).

#include <cstddef>
#include <cstdint>

struct VLinuxKeyNameRow {
    const char *name;
    uint16_t code;
    bool shown;  // the name shown for the code; false for aliases and range markers
};

extern const VLinuxKeyNameRow vLinuxKeyNameRows[];
extern const size_t vLinuxKeyNameRowCount;

#pragma once
// The device paths of a parameter string, taken out of it.

#include "vstring.h"

struct VDevicePaths {
    VStringList devicePaths;  // every element beginning with "/dev/", in order, duplicates included
    VString options;          // the other elements, in order, joined by ':'
};

// Splits parameters at every ':' (empty elements kept, in their places) and
// takes out each element that begins with "/dev/". One pass over the
// elements: linear in the length of the string.
VDevicePaths takeDevicePaths(const VString &parameters);

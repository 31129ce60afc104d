#pragma once
// VVtNeighbours: the VT a "previous console" or "next console" combination
// goes to, as the kernel's own keyboard goes: the nearest VT in use before
// or after the active one, wrapping round past the last VT to the first.
//
// Which VTs are in use comes from VT_GETSTATE, whose mask covers VTs 1 to
// 15 (bit n for VT n); VTs above 15 are never chosen.

#include <cstdint>

namespace VVtNeighbours {

// The VT before active among those in inUse, wrapping round; 0 when no other is in use.
int previous(int active, uint16_t inUse);
// The VT after active among those in inUse, wrapping round; 0 when no other is in use.
int next(int active, uint16_t inUse);

} // namespace VVtNeighbours

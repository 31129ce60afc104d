#pragma once
// What usually helps when a device node cannot be opened, on standard error.

#include <string>
#include <vector>

// For a node that is there but not allowed: the 'input' group.
void explainDeviceAccess();
// For nodes the plugin reads without setting their LEDs, since it may not
// write them: why, as their owner, group and mode tell, and what would let it.
void explainReadOnlyNodes(const std::vector<std::string> &nodes);
// For a named node that is not there.
void explainMissingNode();
// For a named node that is there but no event device.
void explainNotEventDevice();
// Whether /dev/input is there: without it the system has no input device at all.
bool inputDirectoryExists();
// The end of the line "no keyboard is attached: " when /dev/input is not
// there, and where to see the plugin at work without a keyboard.
void explainNoInputDirectory();

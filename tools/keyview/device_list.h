#pragma once
// keyview --list-devices: every /dev/input/event* node with what keyview
// learns of it (event_node.h), in node-number order, as text blocks or as one
// JSON object per line.

#include <cstdio>

// Writes the list to out; false when there is no event node to list (said on
// standard error).
bool listEventNodes(bool json, std::FILE *out);

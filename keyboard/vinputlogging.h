#pragma once
// The logging categories of the keyboard input system.

#include "vlogging.h"

// "vesk.nyx.input": everything but the per-key traces.
const VLoggingCategory &inputCategory();
// "vesk.nyx.input.keymap": the per-key traces of translation.
const VLoggingCategory &keymapCategory();

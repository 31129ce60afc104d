#pragma once
// The logging category of the VT console.

#include "vlogging.h"

// "vesk.nyx.input", shared by name with the rest of the keyboard input system.
const VLoggingCategory &consoleCategory();

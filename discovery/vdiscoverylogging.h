#pragma once
// The logging category of device discovery.

#include "vlogging.h"

// "vesk.nyx.input", shared by name with the rest of the keyboard input system.
const VLoggingCategory &discoveryCategory();

#pragma once
// Shared by the plugin tests: the module of the build tree and emulated
// devices other than keyboards.

#include <string>

#include "emulated_devices.h"

// The module as built, in <build plugin dir>/generic/.
std::string builtModulePath();

// Points the framework's loader at the build tree's plugin directory.
void searchBuiltPlugins();

// A mouse: REL_X, REL_Y and the mouse buttons, no Q key.
EmulatedDeviceDescription mouseDescription();

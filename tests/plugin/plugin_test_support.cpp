/*
 * Gives the plugin tests the build tree's module path and plugin directory, and a mouse for them
 * to emulate.
 */
#include "plugin_test_support.h"

#include <cstdlib>

std::string builtModulePath()
{
    return VESK_PLUGIN_MODULE;
}

void searchBuiltPlugins()
{
    setenv("VESK_PLUGIN_PATH", VESK_BUILD_PLUGIN_DIR, 1);
}

EmulatedDeviceDescription mouseDescription()
{
    EmulatedDeviceDescription mouse;
    mouse.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    mouse.relAxes = {REL_X, REL_Y, REL_WHEEL};
    return mouse;
}

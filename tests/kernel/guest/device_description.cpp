/*
 * Builds the descriptions from which the cases create their input devices: a base keyboard, two
 * variants that start from it and switch on one flag each, and a mouse that shares nothing with
 * it.
 */
#include "device_description.h"

#include <linux/input.h>

DeviceDescription DeviceDescription::keyboard(std::string name)
{
    DeviceDescription description;
    description.name = std::move(name);
    // KEY_ESC (1) to KEY_KPDOT (83) is the main block with its modifiers,
    // the locks and the keypad.
    for (int code = KEY_ESC; code <= KEY_KPDOT; ++code)
        description.keys.push_back(code);
    // These codes lie above KEY_KPDOT (96, 97 and 100), so the loop misses them. The kernel drops
    // events for undeclared keys: without KEY_RIGHTALT the German keymap case would get no AltGr.
    description.keys.insert(description.keys.end(), {KEY_RIGHTCTRL, KEY_RIGHTALT, KEY_KPENTER});
    description.leds = {LED_NUML, LED_CAPSL, LED_SCROLLL};
    return description;
}

DeviceDescription DeviceDescription::repeatingKeyboard(std::string name)
{
    DeviceDescription description = keyboard(std::move(name));
    description.autorepeat = true;
    return description;
}

DeviceDescription DeviceDescription::scanningKeyboard(std::string name)
{
    DeviceDescription description = keyboard(std::move(name));
    description.scanCodes = true;
    return description;
}

DeviceDescription DeviceDescription::mouse(std::string name)
{
    DeviceDescription description;
    description.name = std::move(name);
    // No keyboard keys here: the hotplug overflow case expects keyview to leave this device alone.
    description.keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE};
    description.relAxes = {REL_X, REL_Y, REL_WHEEL};
    return description;
}

#pragma once
// keyview on one emulated keyboard, input/event0, as a user would start it: the built plugins found, and
// neither the parameter variable nor the keymap path of the caller's environment in the way, so -plugin
// says what keyview takes and keymap=NAME is looked up where a program run from the build tree finds it.

#include <gtest/gtest.h>

#include <optional>

#include "emulated_devices.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

template <typename Base = ::testing::Test>
class KeyviewOnOneKeyboard : public Base {
protected:
    KeyviewOnOneKeyboard() : keyboard(testbed.addDevice("input/event0")) { searchBuiltPlugins(); }

    const ScopedEnvironment noParameters{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    const ScopedEnvironment noKeymapPath{"VESK_KEYMAP_PATH", std::nullopt};
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard;
};

// keyview's human view on an emulated keyboard: each key line shows the Linux
// key name and code beside the native scan code, the code a keymap names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

namespace {

// One key event in the order EmulatedDevice::key takes it: the Linux key code, then 1 for a press
// or 0 for a release.
struct Typed {
    uint16_t code;
    int32_t value;
};

TEST(KeyviewHumanView, KeyLinesShowTheLinuxKeyBesideTheScanCode)
{
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    searchBuiltPlugins();
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard = testbed.addDevice("input/event0");
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0", "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    // The two start lines are read off here, so that readAllLines below begins with the first
    // key's line.
    ASSERT_EQ(keyview.readLine(), "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends") << keyview.standardError();
    ASSERT_EQ(keyview.readLine(), "keyboards attached: 1");

    // KEY_KP7 and the last three keys are never released, so no release line is expected for them.
    // Ctrl+Alt+Backspace ends keyview, which is why Backspace has no press line either, only "quit
    // requested".
    const Typed typed[] = {
        {KEY_A, 1}, {KEY_A, 0},
        {KEY_LEFTSHIFT, 1}, {KEY_1, 1}, {KEY_1, 0}, {KEY_LEFTSHIFT, 0},
        {KEY_KP7, 1},  // without Num Lock the framework sees Home; the keymap still needs KEY_KP7
        {KEY_LEFTCTRL, 1}, {KEY_LEFTALT, 1}, {KEY_BACKSPACE, 1},
    };
    for (const Typed &key : typed)
        keyboard.key(key.code, key.value);

    // The scan code is the Linux code plus 8: KEY_A is 30 and shows as 38. A modifier key first
    // tells the state it leads to, and its own line then shows the state before it, so Shift's
    // press has "-" and its release has "Shift". The text after the bar grows with each press that
    // types something.
    const std::vector<std::string> expected = {
        R"(press   A               "a"     scan 38   KEY_A (30)          -                   | a)",
        R"(release A               "a"     scan 38   KEY_A (30)          -)",
        R"(modifiers now Shift)",
        R"(press   Shift                   scan 50   KEY_LEFTSHIFT (42)  -)",
        R"(press   !               "!"     scan 10   KEY_1 (2)           Shift               | a!)",
        R"(release !               "!"     scan 10   KEY_1 (2)           Shift)",
        R"(modifiers now -)",
        R"(release Shift                   scan 50   KEY_LEFTSHIFT (42)  Shift)",
        R"(press   Home                    scan 79   KEY_KP7 (71)        Keypad)",
        R"(modifiers now Control)",
        R"(press   Control                 scan 37   KEY_LEFTCTRL (29)   -)",
        R"(modifiers now Control+Alt)",
        R"(press   Alt                     scan 64   KEY_LEFTALT (56)    Control)",
        R"(quit requested)",
        R"(typed: "a!")",
    };
    const std::vector<std::string> lines = keyview.readAllLines();
    // Running to the longer of the two lists makes a missing or surplus line fail against "(none)"
    // instead of being passed over.
    for (size_t i = 0; i < std::max(lines.size(), expected.size()); ++i)
        EXPECT_EQ(i < lines.size() ? lines[i] : "(none)", i < expected.size() ? expected[i] : "(none)") << "line " << i;
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

} // namespace

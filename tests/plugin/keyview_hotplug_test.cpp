// keyview with "hotplug" on emulated nodes added and removed while it runs:
// it waits for a keyboard instead of ending, and shows each keyboard that
// comes or goes with its node and name.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

namespace {

// The next line that begins with one of the prefixes, passing over the others.
std::optional<std::string> nextLineOf(KeyviewProcess &keyview, const std::vector<std::string> &prefixes)
{
    while (std::optional<std::string> line = keyview.readLine())
        for (const std::string &prefix : prefixes)
            if (line->starts_with(prefix))
                return line;
    return std::nullopt;
}

TEST(KeyviewHotplug, WaitsForAKeyboardAndShowsItComingAndGoing)
{
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    searchBuiltPlugins();
    EmulatedTestbed testbed;
    testbed.makeDevDirectory();
    testbed.addDevice("input/event0", mouseDescription());
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:hotplug", "--exit-after", "20000"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends") << keyview.standardError();
    EXPECT_NE(keyview.standardError().find("keyview: waiting for a keyboard to be plugged in\u2026\n"), std::string::npos)
        << keyview.standardError();

    EmulatedDeviceDescription description = EmulatedDeviceDescription::keyboard();
    description.name = "Vesk Plugged Keyboard";
    EmulatedDevice &keyboard = testbed.plugInDevice("input/event1", description);
    EXPECT_EQ(keyview.readLine(), R"(attached /dev/input/event1 "Vesk Plugged Keyboard")");
    EXPECT_EQ(keyview.readLine(), "keyboards attached: 1");

    keyboard.key(KEY_LEFTSHIFT, 1);
    ASSERT_TRUE(nextLineOf(keyview, {"press   Shift"})) << keyview.standardError();
    keyboard.unplugLosingQueue();
    testbed.removeNode("input/event1");
    const std::vector<std::string> shown = {"release ", "detached ", "keyboards "};
    const std::optional<std::string> release = nextLineOf(keyview, shown);
    ASSERT_TRUE(release);
    EXPECT_TRUE(release->starts_with("release Shift")) << *release;
    EXPECT_EQ(nextLineOf(keyview, shown), R"(detached /dev/input/event1 "Vesk Plugged Keyboard")");
    EXPECT_EQ(nextLineOf(keyview, shown), "keyboards attached: 0");

    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

} // namespace

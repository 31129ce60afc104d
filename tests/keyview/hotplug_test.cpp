// keyview with "hotplug" on emulated nodes added and removed while it runs:
// it waits for a keyboard instead of ending, and shows each keyboard that
// comes or goes with its node and name, before the count it changed.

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

constexpr const char *Attached = R"(attached /dev/input/event1 "Vesk Plugged Keyboard")";
constexpr const char *Detached = R"(detached /dev/input/event1 "Vesk Plugged Keyboard")";

// keyview with hotplug beside a mouse, then a keyboard plugged in.
class KeyviewHotplug : public ::testing::Test {
protected:
    void SetUp() override
    {
        searchBuiltPlugins();
        testbed.makeDevDirectory();
        testbed.addDevice("input/event0", mouseDescription());
        keyview.emplace(std::vector<std::string>{"-plugin", "evdevkeyboard:hotplug", "--exit-after", "20000"});
        ASSERT_TRUE(keyview->started());
        ASSERT_EQ(keyview->readLine(), "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends")
            << keyview->standardError();
        EXPECT_NE(keyview->standardError().find("keyview: waiting for a keyboard to be plugged in\u2026\n"),
                  std::string::npos)
            << keyview->standardError();

        EmulatedDeviceDescription description = EmulatedDeviceDescription::keyboard();
        description.name = "Vesk Plugged Keyboard";
        keyboard = &testbed.plugInDevice("input/event1", description);
        EXPECT_EQ(keyview->readLine(), Attached);
        EXPECT_EQ(keyview->readLine(), "keyboards attached: 1");
    }

    // Ends keyview; nothing more may have come or gone meanwhile.
    void TearDown() override
    {
        if (!keyview || !keyview->started())
            return;
        keyview->signal(SIGTERM);
        for (const std::string &line : keyview->readAllLines())
            EXPECT_FALSE(line.starts_with("attached ") || line.starts_with("detached ") ||
                         line.starts_with("keyboards "))
                << line;
        EXPECT_EQ(keyview->wait(), 0) << keyview->standardError();
        EXPECT_EQ(keyview->standardError().find("keyboard at"), std::string::npos)
            << "the manager's debug lines that keyview reads stay unshown:\n" << keyview->standardError();
    }

    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    std::optional<KeyviewProcess> keyview;
    EmulatedDevice *keyboard = nullptr;
};

TEST_F(KeyviewHotplug, WaitsForAKeyboardAndShowsItComingAndGoing)
{
    keyboard->key(KEY_LEFTSHIFT, 1);
    ASSERT_TRUE(nextLineOf(*keyview, {"press   Shift"})) << keyview->standardError();
    keyboard->unplugLosingQueue();
    testbed.removeNode("input/event1");
    const std::vector<std::string> shown = {"release ", "detached ", "keyboards "};
    const std::optional<std::string> release = nextLineOf(*keyview, shown);
    ASSERT_TRUE(release);
    EXPECT_TRUE(release->starts_with("release Shift")) << *release;
    EXPECT_EQ(nextLineOf(*keyview, shown), Detached);
    EXPECT_EQ(nextLineOf(*keyview, shown), "keyboards attached: 0");
}

// Unplugged and plugged in again before keyview looks (here: while it is
// stopped), the keyboard is seen to go and to come, each before its count:
// what keyview holds when it gets round to the counts is the same either way.
TEST_F(KeyviewHotplug, ShowsAKeyboardUnpluggedAndPluggedInAgainAtOnce)
{
    ASSERT_TRUE(keyview->stop());
    testbed.removeNode("input/event1");
    testbed.restoreNode("input/event1");
    keyview->resume();
    const std::vector<std::string> shown = {"attached ", "detached ", "keyboards "};
    EXPECT_EQ(nextLineOf(*keyview, shown), Detached);
    EXPECT_EQ(nextLineOf(*keyview, shown), "keyboards attached: 0");
    EXPECT_EQ(nextLineOf(*keyview, shown), Attached);
    EXPECT_EQ(nextLineOf(*keyview, shown), "keyboards attached: 1");
}

} // namespace

// keyview's reading of the VT console's lines (VtSwitches) held against the
// keyboard manager on an emulated VT: each switch away is told after the
// releases it posted have reached the framework's receivers, each switch back
// before anything more, and the lines it reads stay unshown unless the rules
// show them.

#include <gtest/gtest.h>

#include <linux/input.h>

#include <string>
#include <vector>

#include "emulated_devices.h"
#include "emulated_vt.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "vevdevkeyboardmanager.h"
#include "vnamespace.h"
#include "vt_switches.h"
#include "vvtconsole.h"

namespace {

class KeyviewVtSwitches : public ::testing::Test {
protected:
    KeyviewVtSwitches() : keyboard(testbed.addDevice("input/event0")) {}

    // What keyview's view would show, in order: key events and switches.
    std::vector<std::string> shownSoFar()
    {
        for (const VKeyEventRecord &event : receiver.keyEvents())
            shown.push_back(std::string(event.type == VEventType::KeyPress ? "press " : "release ") +
                            std::to_string(event.key));
        receiver.clear();
        return shown;
    }

    bool waitFor(const std::function<bool()> &done) { return EmulatedDevice::waitFor(done); }

    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard;
    EmulatedVt vt{testbed, "tty1"};
    LogCapture log;
    RecordingReceiver receiver;
    std::vector<std::string> shown;
};

TEST_F(KeyviewVtSwitches, EachSwitchIsToldInTheOrderOfTheEventsAroundIt)
{
    PluginLog pluginLog("");
    VtSwitches switches(pluginLog, [&](bool active, int number) {
        shownSoFar();
        shown.push_back("vt " + std::to_string(number) + (active ? " acquired" : " released"));
    });
    VEvdevKeyboardManager manager(VString("/dev/input/event0:vt=/dev/tty1"));
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(waitFor([&] {
        RecordingReceiver::flush();
        return !receiver.keyEvents().empty();
    }));

    vt.switchTo(2);
    ASSERT_TRUE(waitFor([&] { return vt.activeVt() == 2; }));
    const int reads = keyboard.readCount();
    keyboard.key(KEY_A, 0);  // let go on VT 2
    ASSERT_TRUE(keyboard.waitForReads(reads + 1));
    vt.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return manager.console()->isActive(); }));
    keyboard.key(KEY_B, 1);
    ASSERT_TRUE(waitFor([&] {
        RecordingReceiver::flush();
        return !receiver.keyEvents().empty();
    }));
    EXPECT_EQ(shownSoFar(),
              (std::vector<std::string>{"press 65", "release 65", "vt 1 released", "vt 1 acquired", "press 66"}));
    EXPECT_FALSE(log.contains("Released VT")) << "the console's lines stay unshown";
}

TEST_F(KeyviewVtSwitches, TheConsolesLinesArePassedOnWhenTheRulesShowThem)
{
    int told = 0;
    {
        PluginLog pluginLog("vesk.nyx.input.debug=true");
        VtSwitches switches(pluginLog, [&](bool, int) { ++told; });
        VEvdevKeyboardManager manager(VString("/dev/input/event0:vt=/dev/tty1"));
        vt.switchTo(3);
        ASSERT_TRUE(waitFor([&] { return told == 1; }));
    }
    EXPECT_EQ(log.count("Released VT 1"), 1);
}

} // namespace

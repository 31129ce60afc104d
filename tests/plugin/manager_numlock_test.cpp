// numlock= through the keyboard manager: the keyboards attached at start and
// those plugged in later (hotplug) alike.

#include <gtest/gtest.h>
#include <linux/input.h>

#include "emulated_devices.h"
#include "log_capture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"
#include "vevdevkeyboardhandler.h"
#include "vevdevkeyboardmanager.h"

// Checks one manager, given both options, with a keyboard that exists before it is constructed and
// another added afterwards. The first is examined at once, the second after waitFor has seen it in
// the table. Both need the Num lock set in their handler's key state and the LED lit on the
// device.
TEST(ManagerNumLock, EveryKeyboardGetsNumLockOnAttachedAtStartOrPluggedIn)
{
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    testbed.makeDevDirectory();
    EmulatedDevice &atStart = testbed.addDevice("input/event0");
    LogCapture log;
    VEvdevKeyboardManager manager(VString("hotplug:numlock=on"));
    const VEvdevKeyboardHandler *first = manager.keyboard(VString("/dev/input/event0"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->keyState.locks[VKeyState::Lock::Num]);
    EXPECT_TRUE(atStart.isLit(LED_NUML));

    EmulatedDevice &pluggedIn = testbed.addDevice("input/event1");
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return manager.keyboard(VString("/dev/input/event1")) != nullptr; }));
    EXPECT_TRUE(manager.keyboard(VString("/dev/input/event1"))->keyState.locks[VKeyState::Lock::Num]);
    EXPECT_TRUE(pluggedIn.isLit(LED_NUML));
    // Comparing the whole list shows that attaching writes the LED once and nothing else.
    EXPECT_EQ(pluggedIn.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_NUML, 1}}));
    EXPECT_TRUE(log.warnings().empty());
}

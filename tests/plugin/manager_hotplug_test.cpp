// The keyboard manager with "hotplug", on emulated nodes added and removed
// while it runs: keyboards attached and detached, the keys held at an unplug
// released first, and the manager without "hotplug" as it always was.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulated_devices.h"
#include "file_access_checks.h"
#include "log_capture.h"
#include "plugin_test_support.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "vdevicediscovery.h"
#include "vevdevkeyboardhandler.h"
#include "vevdevkeyboardmanager.h"
#include "vnamespace.h"

namespace {

using Kind = RecordingReceiver::Kind;
// Runs managers against emulated /dev/input nodes and checks both the handler table that
// keyboard() exposes and what is told to the framework. A test builds its manager, changes nodes
// through the testbed, then waits with EmulatedDevice::waitFor until the manager shows the change.
// After that it can read told(), which flushes, turns the recorded entries into short text and
// empties the receiver. Because of that emptying, an expected list covers just the stretch since
// the previous told() call.
const VString e0("/dev/input/event0"), e1("/dev/input/event1"), e2("/dev/input/event2");

// A mouse at event0 keeps /dev/input/ there; keyboards come and go beside it.
class ManagerHotplug : public ::testing::Test {
protected:
    ManagerHotplug()
    {
        testbed.makeDevDirectory();
        testbed.addDevice("input/event0", mouseDescription());
    }

    // Polls the table until a handler stands under the path. A false result means that it never
    // appeared, so callers check it before they use the handler.
    bool waitUntilAttached(const VEvdevKeyboardManager &manager, const VString &path)
    {
        return EmulatedDevice::waitFor([&] { return manager.keyboard(path) != nullptr; });
    }

    // What the framework was told since the last call, as short text: "count 1",
    // "press A", "release Shift" (the framework's key names of the keys used here).
    std::vector<std::string> told()
    {
        // Flushing comes before the entries are read, so that events still on their way land in
        // this list and not in the next one.
        RecordingReceiver::flush();
        std::vector<std::string> lines;
        for (const RecordingReceiver::Entry &entry : receiver.entries()) {
            if (entry.kind == Kind::DeviceCount)
                lines.push_back("count " + std::to_string(entry.count));
            if (entry.kind != Kind::Key)
                continue;
            // Whatever is not a KeyRelease reads as a press here.
            const std::string event = entry.key.type == VEventType::KeyRelease ? "release " : "press ";
            // Shift is named by its key code; other keys show their text. KEY_A without Shift
            // gives "press a", and a key without text leaves nothing after the blank, as CapsLock
            // does with "press ".
            lines.push_back(event + (entry.key.key == Vt::Key_Shift ? std::string("Shift") : entry.key.text.toUtf8()));
        }
        receiver.clear();
        return lines;
    }

    // The discovery is a child object of the manager, so it is found by casting the children. The
    // result is null for a manager whose parameters name device paths.
    static VDeviceDiscovery *discoveryOf(VEvdevKeyboardManager &manager)
    {
        for (VObject *child : manager.children())
            if (auto *discovery = vobject_cast<VDeviceDiscovery>(child))
                return discovery;
        return nullptr;
    }

    // Declared first, so it is in place before the other members and destroyed after them. A value
    // set outside the test would otherwise replace the string handed to the manager.
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    RecordingReceiver receiver;
    LogCapture log;
};

TEST_F(ManagerHotplug, KeyboardPluggedInIsAttachedAndTypes)
{
    VEvdevKeyboardManager manager(VString("hotplug"));
    EXPECT_TRUE(told().empty()) << "no keyboard at start, no count";

    // The mouse goes in before the keyboard, and the test waits for the keyboard. The null entry
    // for event1 is thus read after the later node has been dealt with.
    testbed.addDevice("input/event1", mouseDescription());
    EmulatedDevice &keyboard = testbed.addDevice("input/event2");
    ASSERT_TRUE(waitUntilAttached(manager, e2));
    EXPECT_EQ(manager.keyboard(e1), nullptr) << "a mouse is no keyboard";
    keyboard.key(KEY_A, 1);
    keyboard.key(KEY_A, 0);
    // Waits for two events, since told() empties the receiver: reading after the press alone could
    // leave the release out of the list.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= 2; }));
    EXPECT_EQ(told(), (std::vector<std::string>{"count 1", "press a", "release a"}));
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ManagerHotplug, HandlersGetTheOptionsBesideHotplug)
{
    VEvdevKeyboardManager manager(VString("grab=1:hotplug"));
    EmulatedDevice &keyboard = testbed.addDevice("input/event1");
    ASSERT_TRUE(waitUntilAttached(manager, e1));
    // A single request with value 1 shows that grab=1 reached a handler made long after the string
    // was parsed.
    EXPECT_EQ(keyboard.grabArguments(), std::vector<int>{1});
}

struct UnplugCase {
    const char *name;
    void (EmulatedDevice::*unplug)();  // whether the reader still gets the kernel's releases
};

const UnplugCase unplugCases[] = {
    {"kernel_releases_read", &EmulatedDevice::unplug},
    {"kernel_releases_lost", &EmulatedDevice::unplugLosingQueue},
};

class ManagerHotplugUnplug : public ManagerHotplug, public ::testing::WithParamInterface<UnplugCase> {};

// Runs once for each way of unplugging. If the kernel's release was read, no second one may
// follow; if it was lost, the release has to be made up for the held key. Both ways must end in
// one "release Shift", told before "count 0".
TEST_P(ManagerHotplugUnplug, ShiftHeldIsReleasedOnceBeforeTheCountDrops)
{
    VEvdevKeyboardManager manager(VString("hotplug"));
    EmulatedDevice &keyboard = testbed.addDevice("input/event1");
    ASSERT_TRUE(waitUntilAttached(manager, e1));
    // The guarded pointer turns null when the handler is destroyed, so the wait below is for the
    // destruction itself and not just for the table entry to go.
    VPointer<VEvdevKeyboardHandler> handler(manager.keyboard(e1));
    keyboard.key(KEY_LEFTSHIFT, 1);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !receiver.keyEvents().empty(); }));
    // This also empties the receiver, so the last check sees the unplug alone.
    EXPECT_EQ(told(), (std::vector<std::string>{"count 1", "press Shift"}));

    (keyboard.*GetParam().unplug)();
    testbed.removeNode("input/event1");
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return handler.isNull(); }));
    EXPECT_EQ(manager.keyboard(e1), nullptr);
    EXPECT_EQ(told(), (std::vector<std::string>{"release Shift", "count 0"}));
}

// The row's name becomes part of the test's name, so gtest needs it to be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Unplugs, ManagerHotplugUnplug, ::testing::ValuesIn(unplugCases),
                         [](const ::testing::TestParamInfo<UnplugCase> &info) { return std::string(info.param.name); });

TEST_F(ManagerHotplug, SamePathPluggedInAgainGetsAFreshHandler)
{
    VEvdevKeyboardManager manager(VString("hotplug"));
    EmulatedDevice &keyboard = testbed.addDevice("input/event1");
    ASSERT_TRUE(waitUntilAttached(manager, e1));
    VPointer<VEvdevKeyboardHandler> earlier(manager.keyboard(e1));

    testbed.removeNode("input/event1");
    testbed.restoreNode("input/event1");
    // Both halves are needed: keyboard(e1) is non-null from the start, while the earlier handler
    // is still in the table, and a null earlier pointer does not yet mean that a new handler
    // exists.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return earlier.isNull() && manager.keyboard(e1); }));
    keyboard.key(KEY_B, 1);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !receiver.keyEvents().empty(); }));
    EXPECT_EQ(told(), (std::vector<std::string>{"count 1", "count 0", "count 1", "press b"}));
}

TEST_F(ManagerHotplug, TheVariableCanAskForHotplug)
{
    // Overrides the fixture's unset variable for this test; as a local it is destroyed before the
    // fixture's own member.
    const ScopedEnvironment variable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", "hotplug"};
    // The braces matter: with parentheses around VString() this would declare a function. The
    // empty string alone would give the static discovery, so hotplug can come only from the
    // variable.
    VEvdevKeyboardManager manager{VString()};
    ASSERT_NE(discoveryOf(manager), nullptr);
    EXPECT_STREQ(discoveryOf(manager)->metaObject()->className, "VDeviceDiscoveryHotplug");
    testbed.addDevice("input/event1");
    EXPECT_TRUE(waitUntilAttached(manager, e1));
}

TEST_F(ManagerHotplug, DevicePathsMakeHotplugIgnored)
{
    testbed.addDevice("input/event1");
    VEvdevKeyboardManager manager(VString("/dev/input/event1:hotplug"));
    EXPECT_NE(manager.keyboard(e1), nullptr);
    // A string with a device path creates no discovery at all, so there is nothing that could
    // watch for nodes.
    EXPECT_EQ(discoveryOf(manager), nullptr);
}

// The default: a discovery that never watches. A manager with
// "hotplug" beside it shows when the node's coming and going have been seen.
TEST_F(ManagerHotplug, WithoutHotplugKeyboardsComingAndGoingAreNotSeen)
{
    testbed.addDevice("input/event1");
    VEvdevKeyboardManager staticManager{VString()};
    VEvdevKeyboardManager watching(VString("hotplug"));
    ASSERT_NE(staticManager.keyboard(e1), nullptr);
    EXPECT_STREQ(discoveryOf(staticManager)->metaObject()->className, "VDeviceDiscoveryStatic");

    testbed.addDevice("input/event2");
    ASSERT_TRUE(waitUntilAttached(watching, e2));
    EXPECT_EQ(staticManager.keyboard(e2), nullptr) << "a keyboard plugged in after start is not attached";

    testbed.removeNode("input/event1");
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return watching.keyboard(e1) == nullptr; }));
    EXPECT_NE(staticManager.keyboard(e1), nullptr) << "a keyboard unplugged stays in the table";
}

// A keyboard node that may be read and not written, as one in a group with read
// access alone meets it (the thread checks file modes; 0444 refuses writing).
TEST_F(ManagerHotplug, NodeThatCannotBeWrittenIsAttachedAndSetsItsLedsOnceItCan)
{
    const ScopedFileAccessChecks checks;
    VEvdevKeyboardManager manager(VString("hotplug"));
    EmulatedDevice &keyboard = testbed.addDevice("input/event1");
    // The mode is lowered before the first wait, so the manager finds the node already refusing to
    // be written.
    testbed.setNodeMode("input/event1", 0444);
    ASSERT_TRUE(waitUntilAttached(manager, e1));
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Cannot write to keyboard input device '/dev/input/event1': "
                                                       "Permission denied; reading it without setting its LEDs"});
    keyboard.key(KEY_CAPSLOCK, 1);
    keyboard.key(KEY_CAPSLOCK, 0);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= 2; }));
    EXPECT_TRUE(keyboard.writtenRecords().empty());

    // udev gives the group write access: the LEDs are set as the locks stand.
    testbed.setNodeMode("input/event1", 0644);
    // The touch follows the mode change, so that the node is already writable when the manager
    // looks at it again.
    testbed.touchNode("input/event1");
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return keyboard.isLit(LED_CAPSL); }));
    // A single "count 1" shows that gaining write access does not count the keyboard a second
    // time.
    EXPECT_EQ(told(), (std::vector<std::string>{"count 1", "press ", "release "}));
    EXPECT_EQ(log.warnings().size(), 1u);
}

} // namespace

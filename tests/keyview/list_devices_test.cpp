// keyview --list-devices on emulated nodes: a keyboard, a mouse, a node that
// cannot be opened and one that is no event device, in node-number order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulated_devices.h"
#include "keyview_process.h"
#include "plugin_test_support.h"

namespace {

EmulatedDeviceDescription named(EmulatedDeviceDescription description, std::string name)
{
    description.name = std::move(name);
    return description;
}

class KeyviewListDevices : public ::testing::Test {
protected:
    KeyviewListDevices()
    {
        testbed.addDevice("input/event10", EmulatedDeviceDescription::notEvdev());
        testbed.addDevice("input/event0", named(EmulatedDeviceDescription::keyboard(), "Vesk test keyboard"));
        testbed.addDevice("input/event1", named(mouseDescription(), "Vesk test mouse"));
        testbed.addUnopenableNode("input/event2");
    }

    EmulatedTestbed testbed;
};

TEST_F(KeyviewListDevices, TellsOfEveryNodeWhetherThePluginTakesItAndWhyNot)
{
    KeyviewProcess keyview({"--list-devices"});
    ASSERT_TRUE(keyview.started());
    const std::vector<std::string> expected = {
        "Device:    Vesk test keyboard",
        "Node:      /dev/input/event0",
        "Keyboard:  yes",
        "LEDs:      num caps scroll compose kana",
        "Repeat:    yes, delay 250 ms, period 33 ms",
        "",
        "Device:    Vesk test mouse",
        "Node:      /dev/input/event1",
        "Keyboard:  no: no Q key",
        "LEDs:      none",
        "Repeat:    no",
        "",
        "Device:    (unknown)",
        "Node:      /dev/input/event2",
        "Keyboard:  no: cannot be opened: No such device or address",
        "LEDs:      (unknown)",
        "Repeat:    (unknown)",
        "",
        "Device:    (unknown)",
        "Node:      /dev/input/event10",
        "Keyboard:  no: not an event device: Inappropriate ioctl for device",
        "LEDs:      (unknown)",
        "Repeat:    (unknown)",
    };
    EXPECT_EQ(keyview.readAllLines(), expected);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    EXPECT_EQ(keyview.standardError(), "");
}

TEST_F(KeyviewListDevices, JsonGivesOneObjectPerNode)
{
    KeyviewProcess keyview({"--list-devices", "--json"});
    ASSERT_TRUE(keyview.started());
    const std::vector<std::string> expected = {
        R"({"node":"/dev/input/event0","name":"Vesk test keyboard","keyboard":true,"reason":null,)"
        R"("leds":["num","caps","scroll","compose","kana"],"repeat":true,"repeatDelay":250,"repeatPeriod":33})",
        R"({"node":"/dev/input/event1","name":"Vesk test mouse","keyboard":false,"reason":"no Q key",)"
        R"("leds":[],"repeat":false,"repeatDelay":null,"repeatPeriod":null})",
        R"({"node":"/dev/input/event2","name":null,"keyboard":false,)"
        R"("reason":"cannot be opened: No such device or address",)"
        R"("leds":null,"repeat":null,"repeatDelay":null,"repeatPeriod":null})",
        R"({"node":"/dev/input/event10","name":null,"keyboard":false,)"
        R"("reason":"not an event device: Inappropriate ioctl for device",)"
        R"("leds":null,"repeat":null,"repeatDelay":null,"repeatPeriod":null})",
    };
    EXPECT_EQ(keyview.readAllLines(), expected);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

TEST(KeyviewListNoDevices, SaysThereIsNoNodeAndEndsWithOne)
{
    const EmulatedTestbed empty;
    KeyviewProcess keyview({"--list-devices"});
    ASSERT_TRUE(keyview.started());
    EXPECT_EQ(keyview.readAllLines(), std::vector<std::string>{});
    EXPECT_EQ(keyview.wait(), 1);
    EXPECT_EQ(keyview.standardError(), "keyview: there is no event device node (/dev/input/event*)\n");
}

} // namespace

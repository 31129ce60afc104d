// One scan: which directories and nodes it visits, in which order, what it logs.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "discovery_devices.h"
#include "vdevicediscoverystatic.h"

using namespace discovery_test;
using D = VDeviceDiscovery;

namespace {

// Request codes as the emulated node records them. A probe is expected to send them in the order
// absolute, key, relative, and the tests compare that order exactly.
constexpr unsigned long absoluteQuery = 0x80104523;
constexpr unsigned long keyQuery = 0x80684521;
constexpr unsigned long relativeQuery = 0x80084522;

// Holds no log, because the tests differ in the rules they want. A test that checks the
// construction line has to make its LogCapture before the discovery.
class DiscoveryScan : public testing::Test {
protected:
    EmulatedTestbed testbed;
};

TEST_F(DiscoveryScan, WritesEachLineOfAKeyboardScan)
{
    testbed.addDevice("input/event0", keyboard());
    LogCapture log(inputDebugRules);

    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()), std::vector<std::string>{"/dev/input/event0"});

    EXPECT_EQ(inputDebugMessages(log), (std::vector<std::string>{
                                           "static device discovery for type VDeviceTypes(Device_Keyboard)",
                                           "doing static device discovery for  \"/dev/input/event0\"",
                                           "Found keyboard at \"/dev/input/event0\"",
                                           "Found matching devices (\"/dev/input/event0\")",
                                       }));
}

// No scan is run, so the constructor's line is the only one. The types are listed in the flag
// type's own order, with the mouse first, not in the order they were combined here.
TEST_F(DiscoveryScan, NamesEveryWantedTypeInTheConstructionLine)
{
    LogCapture log(inputDebugRules);
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard | D::Device_Mouse | D::Device_Joystick, nullptr);
    EXPECT_EQ(inputDebugMessages(log), std::vector<std::string>{
                                           "static device discovery for type "
                                           "VDeviceTypes(Device_Mouse|Device_Keyboard|Device_Joystick)"});
}

// Without rules the capture must stay empty even though the scan finds a keyboard: a match alone
// is not worth a line.
TEST_F(DiscoveryScan, WritesNoDebugLinesUnlessEnabled)
{
    testbed.addDevice("input/event0", keyboard());
    LogCapture log;
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_EQ(discovery.scanDevices().size(), 1u);
    EXPECT_TRUE(log.lines().empty());
}

// The node is a mouse while a keyboard is wanted, so this covers the probe of a node that does not
// match: it sends all three queries and closes its descriptor.
TEST_F(DiscoveryScan, ProbesANodeWithOneOpenThreeQueriesAndOneClose)
{
    EmulatedDevice &node = testbed.addDevice("input/event0", mouse());
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    discovery.scanDevices();

    EXPECT_EQ(descriptorsOpenOn(node.path()), 0);
    EXPECT_EQ(node.openCount(), 1);
    EXPECT_EQ(node.ioctlRequests(), (std::vector<unsigned long>{absoluteQuery, keyQuery, relativeQuery}));
}

// With the key query failing, KEY_Q cannot be seen and the keyboard matches nothing. The
// descriptor has to be closed on this path too.
TEST_F(DiscoveryScan, FailedCapabilityQueryCountsAsNoCapabilities)
{
    EmulatedDevice &node = testbed.addDevice("input/event0", keyboard());
    node.failIoctl(keyQuery, EIO);
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_TRUE(discovery.scanDevices().empty());
    EXPECT_EQ(descriptorsOpenOn(node.path()), 0);
}

// The bad node sits between two good ones, so finding event2 proves that the scan carries on after
// a failed open.
TEST_F(DiscoveryScan, WarnsAboutANodeThatCannotBeOpenedAndGoesOn)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.addUnopenableNode("input/event1");
    EmulatedDevice &last = testbed.addDevice("input/event2", keyboard());
    LogCapture log(inputDebugRules);

    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()),
              (std::vector<std::string>{"/dev/input/event0", "/dev/input/event2"}));

    const std::vector<LogCapture::Line> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // The warning belongs to the default category, not to the one the debug rule switches on.
    EXPECT_EQ(warnings[0].category, "default");
    EXPECT_EQ(warnings[0].message, "Device discovery cannot open device \"/dev/input/event1\"");
    // The "doing" line is written only for a node that could be opened.
    EXPECT_FALSE(log.contains("discovery for  \"/dev/input/event1\""));
    EXPECT_EQ(last.openCount(), 1);
}

// The capture has no rules, so the exact list shows both that the warning does not depend on the
// debug setting and that no debug line comes with it.
TEST_F(DiscoveryScan, WarnsAboutAnUnopenableNodeWithDebugOff)
{
    testbed.addUnopenableNode("input/event0");
    LogCapture log;
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_TRUE(discovery.scanDevices().empty());
    EXPECT_EQ(log.messages(), std::vector<std::string>{"Device discovery cannot open device \"/dev/input/event0\""});
}

// Names are compared as text: "event1" comes before "event10" as its prefix, "event10" before
// "event2" because '1' is less than '2', and "Event3" follows "event2" since case is ignored. The
// nodes are added in a different order, so the order of creation cannot produce this result.
TEST_F(DiscoveryScan, ListsNodesByNameIgnoringCaseWithoutNumericOrder)
{
    for (const char *name : {"input/event2", "input/event10", "input/mouse0", "input/event1", "input/Event3"})
        testbed.addDevice(name, keyboard());
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()),
              (std::vector<std::string>{"/dev/input/event1", "/dev/input/event10", "/dev/input/event2",
                                        "/dev/input/Event3", "/dev/input/mouse0"}));
}

// The card is created first and "dri" sorts before "input", so neither creation nor name order
// explains the result: the input directory is visited first. Inside it the order is by name,
// whichever type matched.
TEST_F(DiscoveryScan, ListsInputMatchesBeforeGraphicsCards)
{
    testbed.addDevice("dri/card0", notEvdev());
    testbed.addDevice("input/event5", keyboard());
    testbed.addDevice("input/event0", mouse());
    VDeviceDiscoveryStatic discovery(D::Device_Mouse | D::Device_Keyboard | D::Device_DRM, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()),
              (std::vector<std::string>{"/dev/input/event0", "/dev/input/event5", "/dev/dri/card0"}));
}

// The card is given a keyboard's keys to show that its capabilities play no part. It is opened
// once and closed, but no query is sent, because its name settles the match.
TEST_F(DiscoveryScan, TakesGraphicsCardsByNameWithoutQueryingThem)
{
    EmulatedDevice &card = testbed.addDevice("dri/card0", keyboard());
    EmulatedDevice &render = testbed.addDevice("dri/renderD128", notEvdev());
    EmulatedDevice &otherCase = testbed.addDevice("dri/Card1", notEvdev());
    EmulatedDevice &input = testbed.addDevice("input/event0", keyboard());
    LogCapture log(inputDebugRules);

    VDeviceDiscoveryStatic discovery(D::Device_DRM, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()), std::vector<std::string>{"/dev/dri/card0"});

    EXPECT_EQ(descriptorsOpenOn(card.path()), 0);
    EXPECT_EQ(card.openCount(), 1);
    EXPECT_TRUE(card.ioctlRequests().empty());
    // Nodes in the graphics directory whose names do not match get the full probe. "Card1" is
    // among them, so the name match respects case although the listing order ignores it.
    EXPECT_EQ(render.ioctlRequests(), (std::vector<unsigned long>{absoluteQuery, keyQuery, relativeQuery}));
    EXPECT_EQ(otherCase.ioctlRequests().size(), 3u);
    // No input type is wanted, so the input directory is not visited at all.
    EXPECT_EQ(input.openCount(), 0);
    std::vector<std::string> lines = inputDebugMessages(log);
    lines.erase(lines.begin());  // the construction line
    // "card0" comes before "Card1" because case is ignored and '0' is less than '1'. A card taken
    // by name gets no "Found" line of its own, only its place in the summary.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "doing static device discovery for  \"/dev/dri/card0\"",
                         "doing static device discovery for  \"/dev/dri/Card1\"",
                         "doing static device discovery for  \"/dev/dri/renderD128\"",
                         "Found matching devices (\"/dev/dri/card0\")",
                     }));
}

// The name match applies in the input directory as well. The keyboard type brings the scan there,
// and the graphics type then takes the node by its name before any query.
TEST_F(DiscoveryScan, TakesAnyNodeNamedCardForAGraphicsCard)
{
    EmulatedDevice &node = testbed.addDevice("input/cardreader", notEvdev());
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard | D::Device_DRM, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()), std::vector<std::string>{"/dev/input/cardreader"});
    EXPECT_TRUE(node.ioctlRequests().empty());
}

// Neither value asks for a directory: the primary GPU flag alone does not bring in the graphics
// cards. Each round has its own log, so the two lines are the construction line and the empty
// summary.
TEST_F(DiscoveryScan, ListsNothingWithoutAnInputOrVideoType)
{
    EmulatedDevice &input = testbed.addDevice("input/event0", keyboard());
    EmulatedDevice &card = testbed.addDevice("dri/card0", notEvdev());
    for (D::VDeviceTypes types : {D::VDeviceTypes(D::Device_Unknown), D::VDeviceTypes(D::Device_DRM_PrimaryGPU)}) {
        SCOPED_TRACE(types);
        LogCapture log(inputDebugRules);
        VDeviceDiscoveryStatic discovery(types, nullptr);
        EXPECT_TRUE(discovery.scanDevices().empty());
        std::vector<std::string> lines = inputDebugMessages(log);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1], "Found matching devices ()");
    }
    EXPECT_EQ(input.openCount(), 0);
    EXPECT_EQ(card.openCount(), 0);
}

// The second result lists event0 once, so results do not pile up from scan to scan. The open count
// of 2 shows that known nodes are probed again and not remembered.
TEST_F(DiscoveryScan, StartsEveryScanAfresh)
{
    EmulatedDevice &first = testbed.addDevice("input/event0", keyboard());
    VDeviceDiscoveryStatic discovery(D::Device_Keyboard, nullptr);
    EXPECT_EQ(discovery.scanDevices().size(), 1u);
    testbed.addDevice("input/event1", keyboard());
    EXPECT_EQ(utf8(discovery.scanDevices()),
              (std::vector<std::string>{"/dev/input/event0", "/dev/input/event1"}));
    EXPECT_EQ(first.openCount(), 2);
}

} // namespace

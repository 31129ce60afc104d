// The discovery as an object: how it is made, what it is, whom it belongs to, what it sends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "discovery_devices.h"
#include "vdevicediscoverystatic.h"

using namespace discovery_test;
using D = VDeviceDiscovery;

namespace {

// Goes through the factory, whose result is typed as the base class, and then checks the concrete
// class in three ways: by cast, by the class name in the meta object and by inherits.
TEST(DiscoveryObject, CreateGivesAStaticDiscoveryOwnedByItsParent)
{
    auto parent = std::make_unique<VObject>();
    VDeviceDiscovery *created = D::create(D::Device_Keyboard | D::Device_Mouse, parent.get());
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->parent(), parent.get());

    auto *discovery = vobject_cast<VDeviceDiscoveryStatic>(created);
    ASSERT_NE(discovery, nullptr);
    EXPECT_EQ(discovery->types(), D::Device_Keyboard | D::Device_Mouse);
    EXPECT_STREQ(created->metaObject()->className, "VDeviceDiscoveryStatic");
    EXPECT_TRUE(created->inherits("VDeviceDiscovery"));
    // Goes up to VObject first so that the cast has to find its way back down from the root class
    // at run time.
    EXPECT_EQ(vobject_cast<VDeviceDiscovery>(static_cast<VObject *>(created)), created);

    // Taken while the object lives. After the parent is reset, created dangles and only this
    // guarded pointer may be looked at; it reads null because the parent deleted its child.
    VPointer<VDeviceDiscovery> watched = created;
    parent.reset();
    EXPECT_TRUE(watched.isNull());
}

// One node of every kind the discovery tells apart, and a graphics card.
struct EveryKind {
    EveryKind()
    {
        // Holds the description functions themselves and calls them in the loop, so the table
        // stays one line per kind.
        const struct {
            const char *name;
            EmulatedDeviceDescription (*description)();
        } nodes[] = {
            {"input/event0", keyboard},    {"input/event1", mouse},     {"input/event2", touchpad},
            {"input/event3", touchscreen}, {"input/event4", penTablet}, {"input/event5", joystick},
        };
        // Keeps the address of each device so that its open count can be read after a scan; the
        // testbed must outlive those pointers, and as a member beside them it does.
        for (const auto &node : nodes)
            inputNodes.push_back(&testbed.addDevice(node.name, node.description()));
        card = &testbed.addDevice("dri/card0", notEvdev());
    }
    // Whether every input node was opened this many times.
    bool inputNodesOpened(int times) const
    {
        // An exact count, so a node opened twice fails as much as one not opened. It would hold
        // for an empty list too, but the constructor has filled in six nodes.
        return std::all_of(inputNodes.begin(), inputNodes.end(),
                           [times](const EmulatedDevice *node) { return node->openCount() == times; });
    }
    EmulatedTestbed testbed;
    std::vector<EmulatedDevice *> inputNodes;
    EmulatedDevice *card = nullptr;
};

TEST(DiscoveryObject, InputMaskFindsEveryInputDeviceAndNoGraphicsCard)
{
    EveryKind devices;
    LogCapture log(inputDebugRules);
    VDeviceDiscoveryStatic discovery(D::Device_InputMask, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()),
              (std::vector<std::string>{"/dev/input/event0", "/dev/input/event1", "/dev/input/event2",
                                        "/dev/input/event3", "/dev/input/event4", "/dev/input/event5"}));
    // The open count shows more than the result could: a card that was opened and then rejected
    // would also be missing from the list.
    EXPECT_EQ(devices.card->openCount(), 0) << "/dev/dri/ is not visited";

    const std::vector<std::string> messages = inputDebugMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "static device discovery for type VDeviceTypes(Device_Mouse|Device_Touchpad|"
                                "Device_Touchscreen|Device_Keyboard|Device_Tablet|Device_Joystick)");
    // Asks for exactly one line for each node, in any order, so a device classed as two kinds or
    // found twice is noticed.
    for (const char *found : {"Found keyboard at \"/dev/input/event0\"", "Found mouse at \"/dev/input/event1\"",
                              "Found touchpad at \"/dev/input/event2\"", "Found touchscreen at \"/dev/input/event3\"",
                              "Found tablet at \"/dev/input/event4\"",
                              "Found joystick/gamepad at \"/dev/input/event5\""})
        EXPECT_EQ(std::count(messages.begin(), messages.end(), found), 1) << found;
}

// The counterpart of the input mask test: with only a video type asked for, no input node may be
// opened even to be rejected.
TEST(DiscoveryObject, VideoMaskFindsTheGraphicsCardAlone)
{
    EveryKind devices;
    LogCapture log(inputDebugRules);
    VDeviceDiscoveryStatic discovery(D::Device_VideoMask, nullptr);
    EXPECT_EQ(utf8(discovery.scanDevices()), std::vector<std::string>{"/dev/dri/card0"});
    EXPECT_TRUE(devices.inputNodesOpened(0)) << "/dev/input/ is not visited";
    const std::vector<std::string> messages = inputDebugMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "static device discovery for type VDeviceTypes(Device_DRM)");
}

TEST(DiscoveryObject, EveryInputTypeAloneVisitsTheInputNodes)
{
    for (const D::VDeviceType type : {D::Device_Mouse, D::Device_Touchpad, D::Device_Touchscreen, D::Device_Keyboard,
                                      D::Device_Tablet, D::Device_Joystick}) {
        SCOPED_TRACE(type);
        // Made anew for each type so that the open counts start from zero; a shared set would
        // reach 2 on the second type.
        EveryKind devices;
        VDeviceDiscoveryStatic discovery(type, nullptr);
        discovery.scanDevices();
        // All six nodes are opened whichever type is asked for, since the kind of a node is known
        // only once it has been looked at.
        EXPECT_TRUE(devices.inputNodesOpened(1));
        EXPECT_EQ(devices.card->openCount(), 0);
    }
}

// This flag alone selects neither directory: it gives an empty result, not the card, and opens
// nothing.
TEST(DiscoveryObject, PrimaryGpuAloneVisitsNoNode)
{
    EveryKind devices;
    VDeviceDiscoveryStatic discovery(D::Device_DRM_PrimaryGPU, nullptr);
    EXPECT_TRUE(discovery.scanDevices().empty());
    EXPECT_TRUE(devices.inputNodesOpened(0));
    EXPECT_EQ(devices.card->openCount(), 0);
}

TEST(DiscoveryObject, NeverSendsEitherSignal)
{
    EmulatedTestbed testbed;
    testbed.addDevice("input/event0", keyboard());
    VObject receiver;
    int detected = 0;
    int removed = 0;
    VDeviceDiscoveryStatic discovery(D::Device_InputMask | D::Device_DRM, nullptr);
    discovery.deviceDetected.connect(&receiver, [&detected](const VString &) { ++detected; });
    discovery.deviceRemoved.connect(&receiver, [&removed](const VString &) { ++removed; });

    // The first scan finds the keyboard alone. After a mouse and a card are added, the second
    // finds all three, so each scan reads the directories afresh and the additions show up in its
    // result and not as signals.
    EXPECT_EQ(discovery.scanDevices().size(), 1u);
    testbed.addDevice("input/event1", mouse());
    testbed.addDevice("dri/card0", notEvdev());
    EXPECT_EQ(discovery.scanDevices().size(), 3u);

    EXPECT_EQ(detected, 0);
    EXPECT_EQ(removed, 0);
}

} // namespace

// The discovery as an object: how it is made, what it is, whom it belongs to, what it sends.

#include <gtest/gtest.h>

#include <memory>

#include "discovery_devices.h"
#include "vdevicediscoverystatic.h"

using namespace discovery_test;
using D = VDeviceDiscovery;

namespace {

// The factory is asked for two types and hands back the base class pointer, so the test checks the
// concrete class by cast, by class name and by inheritance.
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
    EXPECT_EQ(vobject_cast<VDeviceDiscovery>(static_cast<VObject *>(created)), created);

    // The guarded pointer shows the ownership: destroying the parent must destroy the discovery
    // and so clear it. The raw pointer is dangling from then on and must not be used.
    VPointer<VDeviceDiscovery> watched = created;
    parent.reset();
    EXPECT_TRUE(watched.isNull());
}

// 0xcf is 1100 1111 in binary, so bits 4 and 5 are clear. The last check requires that neither
// graphics flag lies inside the input mask.
TEST(DiscoveryObject, MasksHoldTheirTypes)
{
    EXPECT_EQ(D::Device_InputMask, 0xcfu);
    EXPECT_EQ(D::Device_VideoMask, D::Device_DRM);
    EXPECT_EQ(D::Device_InputMask & (D::Device_DRM | D::Device_DRM_PrimaryGPU), 0u);
}

// New nodes show up only through another scan: the count goes from 1 to 3 after a mouse and a card
// are added, while both counters stay at 0.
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

    EXPECT_EQ(discovery.scanDevices().size(), 1u);
    testbed.addDevice("input/event1", mouse());
    testbed.addDevice("dri/card0", notEvdev());
    EXPECT_EQ(discovery.scanDevices().size(), 3u);

    EXPECT_EQ(detected, 0);
    EXPECT_EQ(removed, 0);
}

} // namespace

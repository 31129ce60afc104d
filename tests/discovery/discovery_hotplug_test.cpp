// The hotplug discovery on emulated nodes added and removed while it watches:
// what it reports, what it leaves alone, and what it logs.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <ostream>

#include <string>
#include <utility>
#include <vector>

#include "discovery_devices.h"
#include "file_access_checks.h"
#include "vdevicediscoveryhotplug.h"

using namespace discovery_test;
using D = VDeviceDiscovery;

namespace {

// What the discovery sent, in order: "+path" for deviceDetected, "-path" for
// deviceRemoved, "~path" for attributesChanged.
class SignalLog {
public:
    // Puts all three signals into one vector, so the order between different signals is kept and a
    // test can compare the whole history at once. The lambdas hold this object's address, so the
    // log has to stay where it was made while the discovery may still send.
    explicit SignalLog(VDeviceDiscovery &discovery)
    {
        discovery.deviceDetected.connect(&m_context,
                                         [this](const VString &path) { m_sent.push_back("+" + path.toUtf8()); });
        discovery.deviceRemoved.connect(&m_context,
                                        [this](const VString &path) { m_sent.push_back("-" + path.toUtf8()); });
        // attributesChanged is connected through the hotplug class, so the cast comes first; for a
        // discovery of another class the log holds no "~" entries.
        if (auto *watching = vobject_cast<VDeviceDiscoveryHotplug>(&discovery))
            watching->attributesChanged.connect(&m_context,
                                                [this](const VString &path) { m_sent.push_back("~" + path.toUtf8()); });
    }
    const std::vector<std::string> &sent() const { return m_sent; }
    // Runs the event loop until this has been sent (the earlier events are handled by then).
    bool waitFor(const std::string &signal)
    {
        // Looks through the whole log, so a signal sent before the call counts as well. Waiting
        // for a second "+" of the same path would therefore return at once on the first; tests
        // that expect a repeat wait for a later sentinel node instead.
        return EmulatedDevice::waitFor([&] {
            for (const std::string &s : m_sent)
                if (s == signal)
                    return true;
            return false;
        });
    }

private:
    // The receiver of all three connections, so that SignalLog need not be a VObject itself.
    VObject m_context;
    std::vector<std::string> m_sent;
};

// Each test makes its discovery as a local, so the discovery goes before the log and the testbed
// it works on.
class DiscoveryHotplug : public testing::Test {
protected:
    // Makes no input node: a test adds those it wants present before the discovery starts, and the
    // order of the two is often what it is about.
    DiscoveryHotplug() { testbed.makeDevDirectory(); }

    EmulatedTestbed testbed;
    // Made with the fixture, before any discovery, so that the line logged while a discovery is
    // constructed is caught too.
    LogCapture log{inputDebugRules};
};

// The mouse shows that a node of another kind is probed and then passed over: it has a "doing"
// line but no "Found" line, and is missing from the result.
TEST_F(DiscoveryHotplug, ScansLikeTheStaticDiscoveryThenWatches)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.addDevice("input/event1", mouse());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    // Checked before the scan: the watch starts with construction, which is what lets nodes made
    // before the scan be noticed.
    EXPECT_TRUE(discovery.isWatching());
    EXPECT_EQ(utf8(discovery.scanDevices()), std::vector<std::string>{"/dev/input/event0"});
    // Compares the whole list, so an added, missing or reordered debug line of this category fails
    // the test.
    EXPECT_EQ(inputDebugMessages(log), (std::vector<std::string>{
                                           "hotplug device discovery for type VDeviceTypes(Device_Keyboard)",
                                           "doing hotplug device discovery for  \"/dev/input/event0\"",
                                           "Found keyboard at \"/dev/input/event0\"",
                                           "doing hotplug device discovery for  \"/dev/input/event1\"",
                                           "Found matching devices (\"/dev/input/event0\")",
                                       }));
}

TEST_F(DiscoveryHotplug, ReportsAKeyboardPluggedInButNotAMouse)
{
    testbed.addDevice("input/event0", keyboard());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    // The mouse comes first on purpose. Once event2 has been reported, the creation of event1 has
    // been handled too, so its absence from the log means it was passed over and not merely late.
    testbed.addDevice("input/event1", mouse());
    EmulatedDevice &plugged = testbed.addDevice("input/event2", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event2"));
    EXPECT_EQ(signals.sent(), std::vector<std::string>{"+/dev/input/event2"});
    // The keyboard has been reported by now, so its probe is over and no descriptor may be left on
    // the node.
    EXPECT_EQ(descriptorsOpenOn(plugged.path()), 0) << "the probe closes the node";
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(DiscoveryHotplug, ReportsTheRemovalOfReportedNodesOnly)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.addDevice("input/event1", mouse());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    // The unreported mouse goes first, so that the removal of event0 doubles as the sign that the
    // removal of event1 was handled without a signal.
    testbed.removeNode("input/event1");
    testbed.removeNode("input/event0");
    ASSERT_TRUE(signals.waitFor("-/dev/input/event0"));
    EXPECT_EQ(signals.sent(), std::vector<std::string>{"-/dev/input/event0"});
}

TEST_F(DiscoveryHotplug, ReportsTheSamePathComingBackAsANewNode)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.addDevice("input/event1", keyboard());  // keeps /dev/input/ while event0 is away
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    // Both changes happen before the event loop runs again, so the discovery meets the removal and
    // the creation together. It has to report them as two events in that order, and not cancel
    // them out because the path exists again.
    testbed.removeNode("input/event0");
    testbed.restoreNode("input/event0");
    ASSERT_TRUE(signals.waitFor("+/dev/input/event0"));
    EXPECT_EQ(signals.sent(), (std::vector<std::string>{"-/dev/input/event0", "+/dev/input/event0"}));
}

// The watch is older than the scan, so event1 reaches the discovery twice: in the scan's result
// and as a waiting creation. The caller already has it from the scan, so the creation must not be
// sent as a detection.
TEST_F(DiscoveryHotplug, ReportsANodeMadeBetweenTheWatchAndTheScanOnce)
{
    testbed.addDevice("input/event0", keyboard());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    testbed.addDevice("input/event1", keyboard());  // its creation waits in the watch's queue
    EXPECT_EQ(utf8(discovery.scanDevices()), (std::vector<std::string>{"/dev/input/event0", "/dev/input/event1"}));

    // A sentinel: its creation is queued behind that of event1, so when it is reported a duplicate
    // of event1 would already be in the log.
    testbed.addDevice("input/event2", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event2"));
    EXPECT_EQ(signals.sent(), std::vector<std::string>{"+/dev/input/event2"});
}

TEST_F(DiscoveryHotplug, WatchesForInputDirectoryMadeAfterStart)
{
    // Without a /dev/input/ in the testbed, umockdev lets the host's be seen.
    struct stat status;
    // The emulated directory appears only with the first input node, so until then a host
    // directory would be found and the case under test would not arise.
    if (::stat("/dev/input", &status) == 0)
        GTEST_SKIP() << "this host has a /dev/input/, which the emulation cannot hide";
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    // Waiting for the directory counts as watching, and the scan simply gives an empty list.
    EXPECT_TRUE(discovery.isWatching());
    EXPECT_TRUE(discovery.scanDevices().empty());
    EXPECT_TRUE(log.contains("hotplug device discovery waits for \"/dev/input\""));

    // Makes the directory and the node in one go. The node may exist before the discovery watches
    // inside the new directory, so it has to be found there as well as by its creation event.
    testbed.addDevice("input/event0", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event0"));
    EXPECT_EQ(signals.sent(), std::vector<std::string>{"+/dev/input/event0"});
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(DiscoveryHotplug, WatchesForInputDirectoryRemovedAndMadeAgain)
{
    testbed.addDevice("input/event0", keyboard());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    testbed.removeNode("input/event0");  // the last node: /dev/input/ goes with it
    // Waits until the loss has been handled before the directory is made again; otherwise the test
    // could not tell a new watch from one that never noticed the directory was gone.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return log.contains("hotplug device discovery lost \"/dev/input\""); }));
    testbed.addDevice("input/event1", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event1"));
    // The removal of event0 is still reported although its directory vanished with it.
    EXPECT_EQ(signals.sent(), (std::vector<std::string>{"-/dev/input/event0", "+/dev/input/event1"}));
    EXPECT_TRUE(log.warnings().empty());
}

// Nodes that cannot be opened for want of permission, as a user outside the
// node's group meets them: the thread checks file modes, and a node of mode 0
// refuses it (EACCES).
class DiscoveryHotplugAccess : public DiscoveryHotplug {
protected:
    // Owner and group may read and write. What matters here is that it lets the open succeed where
    // mode 0 refuses it.
    static constexpr mode_t Readable = 0660;
    // In force for the length of one test. Without it a run as root would open a node of mode 0
    // and no refusal would occur.
    ScopedFileAccessChecks checks;
};

TEST_F(DiscoveryHotplugAccess, NodeRefusedAtCreationIsProbedAgainWhenItsAttributesChange)
{
    testbed.addDevice("input/event0", keyboard());  // keeps /dev/input/ there
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    testbed.addDevice("input/event1", keyboard());
    // Set before the event loop runs, so the probe that follows the creation already meets the
    // refusal.
    testbed.setNodeMode("input/event1", 0);
    ASSERT_TRUE(EmulatedDevice::waitFor(
        [&] { return log.contains("hotplug device discovery waits for access to \"/dev/input/event1\""); }));
    EXPECT_TRUE(log.warnings().empty()) << "udev may not have set the node's permissions yet";

    // The new mode is in place before the loop runs again, so the probe brought on by the
    // attribute change can open the node.
    testbed.setNodeMode("input/event1", Readable);
    testbed.touchNode("input/event1");
    ASSERT_TRUE(signals.waitFor("+/dev/input/event1"));
    EXPECT_EQ(signals.sent(), std::vector<std::string>{"+/dev/input/event1"});
    EXPECT_TRUE(log.warnings().empty());
}

// The first refusal only waits, as in the test before; a refusal after an attribute change is
// warned about. The second touch shows that further refusals of the same node add no warning.
TEST_F(DiscoveryHotplugAccess, NodeStillRefusedAfterAnAttributeChangeIsWarnedAboutOnce)
{
    testbed.addDevice("input/event0", keyboard());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    testbed.addDevice("input/event1", keyboard());
    testbed.setNodeMode("input/event1", 0);
    testbed.touchNode("input/event1");
    testbed.touchNode("input/event1");
    // A sentinel: by its detection the attribute changes of event1 have been handled.
    testbed.addDevice("input/event2", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event2"));
    const std::vector<LogCapture::Line> warnings = log.warnings();
    // Stops the test here on a mismatch, since the next line reads the first element.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Device discovery cannot open device \"/dev/input/event1\" yet (Permission "
                                   "denied); probing it again when its permissions change");

    testbed.setNodeMode("input/event1", Readable);
    testbed.touchNode("input/event1");
    ASSERT_TRUE(signals.waitFor("+/dev/input/event1"));
    // event2 comes first although it was made later, because event1 was not reported until it
    // could be opened.
    EXPECT_EQ(signals.sent(), (std::vector<std::string>{"+/dev/input/event2", "+/dev/input/event1"}));
    EXPECT_EQ(log.warnings().size(), 1u);
}

// Unlike a refusal at creation, one met by the scan is warned about at once. The node is still
// remembered, and its later detection adds no second warning.
TEST_F(DiscoveryHotplugAccess, NodeRefusedAtTheScanIsWarnedAboutThenProbedAgainWhenItsAttributesChange)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.setNodeMode("input/event0", 0);
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    EXPECT_TRUE(discovery.scanDevices().empty());
    EXPECT_EQ(log.count("Device discovery cannot open device \"/dev/input/event0\""), 1) << "as the static scan warns";

    testbed.setNodeMode("input/event0", Readable);
    testbed.touchNode("input/event0");
    ASSERT_TRUE(signals.waitFor("+/dev/input/event0"));
    EXPECT_EQ(log.warnings().size(), 1u);
}

// A reported node whose receiver could not open it: waiting for access it is
// reported again when its attributes change, waiting for descriptors when
// another node goes; for other reasons it stays reported.
struct NotTakenCase {
    // Also becomes the suffix of the test's name, so it has to be unique and made of letters,
    // digits and underscores.
    const char *name;
    // The errno value that the receiver hands to deviceNotTaken; it decides what the node waits
    // for.
    int error;
    // Anything other than "attributes" is treated as the removal of event1.
    const char *trigger;  // "attributes" or "removal"
    // The complete log expected, ending with the sentinel event3.
    std::vector<std::string> sent;
};

// GoogleTest would print the case's bytes, padding included, which valgrind
// reports as uninitialised: its name says which case it is.
void PrintTo(const NotTakenCase &c, std::ostream *out)
{
    *out << c.name;
}

// Uses WithParamInterface because the fixture already derives from testing::Test; TestWithParam
// would bring in that base a second time.
class DiscoveryNotTaken : public DiscoveryHotplug, public ::testing::WithParamInterface<NotTakenCase> {};

TEST_P(DiscoveryNotTaken, NodeIsReportedAgainWhenItMayOpen)
{
    const NotTakenCase &c = GetParam();
    testbed.addDevice("input/event0", keyboard());
    testbed.addDevice("input/event1", keyboard());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();
    testbed.addDevice("input/event2", keyboard());
    // The receiver can only turn down a node it has been told of, so event2 must be reported
    // before deviceNotTaken names it.
    ASSERT_TRUE(signals.waitFor("+/dev/input/event2"));
    discovery.deviceNotTaken(VString("/dev/input/event2"), c.error);

    // Made a std::string so that the text is compared and not the pointers.
    if (std::string(c.trigger) == "attributes")
        testbed.touchNode("input/event2");
    else
        testbed.removeNode("input/event1");
    // A sentinel: by its detection what came before has been handled.
    testbed.addDevice("input/event3", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event3"));
    EXPECT_EQ(signals.sent(), c.sent);
    EXPECT_TRUE(log.warnings().empty()) << "the receiver has warned";
}

// For EMFILE with "removal" the log runs: +event2, turned down for want of descriptors, -event1 as
// that node goes, +event2 again, +event3. EPERM waits for attributes like EACCES, so the same
// removal brings no second +event2. With EMFILE an attribute change gives neither "+" nor "~":
// while a node waits to be reported again, it is not treated as a reported one.
INSTANTIATE_TEST_SUITE_P(
    Reasons, DiscoveryNotTaken,
    ::testing::Values(
        NotTakenCase{"permission_then_attributes", EACCES, "attributes",
                     {"+/dev/input/event2", "+/dev/input/event2", "+/dev/input/event3"}},
        NotTakenCase{"permission_then_removal", EPERM, "removal",
                     {"+/dev/input/event2", "-/dev/input/event1", "+/dev/input/event3"}},
        NotTakenCase{"descriptors_then_removal", EMFILE, "removal",
                     {"+/dev/input/event2", "-/dev/input/event1", "+/dev/input/event2", "+/dev/input/event3"}},
        NotTakenCase{"system_descriptors_then_removal", ENFILE, "removal",
                     {"+/dev/input/event2", "-/dev/input/event1", "+/dev/input/event2", "+/dev/input/event3"}},
        NotTakenCase{"descriptors_then_attributes", EMFILE, "attributes",
                     {"+/dev/input/event2", "+/dev/input/event3"}},
        // Still reported: its attributes changing are told as for any reported node.
        NotTakenCase{"no_event_device", ENOTTY, "attributes",
                     {"+/dev/input/event2", "~/dev/input/event2", "+/dev/input/event3"}}),
    [](const ::testing::TestParamInfo<NotTakenCase> &info) { return std::string(info.param.name); });

// A change on a reported node is passed on as "~" and not as a new detection, so a receiver does
// not take the keyboard for a second one.
TEST_F(DiscoveryHotplug, AttributesOfAReportedNodeChangingAreTold)
{
    testbed.addDevice("input/event0", keyboard());
    testbed.addDevice("input/event1", mouse());
    VDeviceDiscoveryHotplug discovery(D::Device_Keyboard, nullptr);
    SignalLog signals(discovery);
    discovery.scanDevices();

    testbed.touchNode("input/event0");
    testbed.touchNode("input/event1");  // not reported: nothing to tell
    testbed.addDevice("input/event2", keyboard());
    ASSERT_TRUE(signals.waitFor("+/dev/input/event2"));
    EXPECT_EQ(signals.sent(), (std::vector<std::string>{"~/dev/input/event0", "+/dev/input/event2"}));
}

} // namespace

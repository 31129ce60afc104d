// The keyboard manager as the framework gets it, through the loaded module:
// which parameter string it takes, which devices it attaches, what their
// handlers are given, and the counts it tells.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "emulated_devices.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "plugin_test_support.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "vpluginloader.h"

namespace {

// Creates the manager through VGenericPluginFactory and holds it as a plain VObject, so its
// behaviour is judged from outside: by log lines, by the counts told, and by what the emulated
// devices recorded. The fixture sets up the nodes, a test picks the parameter string, and
// createManager() builds and flushes, after which the results of the construction can be read at
// once. Two tables feed the parameterized suites, one for choosing devices and one for devices
// that cannot be opened; the remaining tests cover repeated paths, options, destruction and
// typing.
constexpr const char *ParametersVariable = "VESK_NYX_EVDEV_KEYBOARD_PARAMETERS";
// addedPaths() reads debug lines, so the category has to be switched on for the capture.
constexpr const char *DebugRules = "vesk.nyx.input.debug=true";
constexpr const char *DiscoveryLine = "evdevkeyboard: Using device discovery";

using Counts = std::vector<std::pair<int, int>>;

// Keyboards event0, event1 and event2 and a mouse, event3.
class ManagerTest : public ::testing::Test {
protected:
    ManagerTest()
    {
        // Comes before any create() call, which looks the plugin up by its key.
        searchBuiltPlugins();
        for (const char *name : {"input/event0", "input/event1", "input/event2"})
            testbed.addDevice(name);
        testbed.addDevice("input/event3", mouseDescription());
    }

    // The caller owns the result, which tests compare with null before using it. Nothing is
    // cleared here: the receiver and the log still hold what the construction caused.
    std::unique_ptr<VObject> createManager(const char *specification)
    {
        std::unique_ptr<VObject> manager(VGenericPluginFactory::create("EvdevKeyboard", specification));
        RecordingReceiver::flush();
        return manager;
    }

    // Dereferences without a check, so the name must be that of a node already added to the
    // testbed.
    EmulatedDevice &device(const char *name) { return *testbed.device(name); }

    // The paths of the "Adding keyboard at" lines, in order.
    std::vector<std::string> addedPaths() const
    {
        std::vector<std::string> paths;
        // The prefix ends with the opening quote, and the length taken below is one short of the
        // rest, which drops the closing quote. What remains is the bare path, such as
        // /dev/input/event0.
        const std::string prefix = "Adding keyboard at \"";
        for (const LogCapture::Line &line : log.debugLines())
            if (line.message.starts_with(prefix))
                paths.push_back(line.message.substr(prefix.size(), line.message.size() - prefix.size() - 1));
        return paths;
    }

    EmulatedTestbed testbed;
    RecordingReceiver receiver;
    LogCapture log{DebugRules};
};

// Empty is kept apart from Unset because the process sees two different states, and the manager
// has to treat them alike.
enum class Variable { Unset, Empty, Set };

// variableValue is used only with Variable::Set. A device left out of grabs is not checked, so a
// row lists just those whose grab matters to it.
struct ParameterCase {
    const char *name;
    Variable variable;
    const char *variableValue;
    const char *specification;
    std::vector<std::string> attached;      // in order, repeats included
    Counts counts;
    std::map<std::string, int> grabs;       // device name -> the one grab value its handler asked for
    bool discovery;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const ParameterCase &c, std::ostream *out)
{
    *out << c.name;
}

const std::string e0 = "/dev/input/event0", e1 = "/dev/input/event1", e2 = "/dev/input/event2";

// Named paths are attached in the order of the string, and an absent grab element still leads to
// one request with 0. Naming a path twice gives two attachments but a count that stays at 1; its
// grabs are left empty since that device sees two requests. The upper-case path and the one behind
// a blank do not count as paths, so discovery runs, and grab=1 still reaches the keyboards found.
const ParameterCase parameterCases[] = {
    {"named_device_keeps_its_options", Variable::Unset, "", "/dev/input/event2:grab=1",
     {e2}, {{2, 1}}, {{"input/event2", 1}}, false},
    {"empty_variable_is_as_if_unset", Variable::Empty, "", "/dev/input/event2:grab=1",
     {e2}, {{2, 1}}, {{"input/event2", 1}}, false},
    {"variable_replaces_the_string_whole", Variable::Set, "/dev/input/event0", "grab=1",
     {e0}, {{2, 1}}, {{"input/event0", 0}}, false},
    {"variable_brings_its_own_options", Variable::Set, "grab=1:/dev/input/event1", "/dev/input/event0",
     {e1}, {{2, 1}}, {{"input/event1", 1}}, false},
    {"empty_string_discovers_keyboards_only", Variable::Unset, "", "",
     {e0, e1, e2}, {{2, 1}, {2, 2}, {2, 3}}, {{"input/event0", 0}}, true},
    {"two_devices_in_their_order", Variable::Unset, "", "/dev/input/event1:/dev/input/event0",
     {e1, e0}, {{2, 1}, {2, 2}}, {{"input/event0", 0}, {"input/event1", 0}}, false},
    {"paths_taken_out_from_anywhere", Variable::Unset, "", "grab=1:/dev/input/event1::/dev/input/event0:",
     {e1, e0}, {{2, 1}, {2, 2}}, {{"input/event0", 1}, {"input/event1", 1}}, false},
    {"same_path_twice_is_one_keyboard", Variable::Unset, "", "/dev/input/event0:/dev/input/event0",
     {e0, e0}, {{2, 1}, {2, 1}}, {}, false},
    {"upper_case_dev_is_no_path", Variable::Unset, "", "/DEV/input/event0",
     {e0, e1, e2}, {{2, 1}, {2, 2}, {2, 3}}, {}, true},
    {"leading_space_is_no_path", Variable::Unset, "", " /dev/input/event0:grab=1",
     {e0, e1, e2}, {{2, 1}, {2, 2}, {2, 3}}, {{"input/event2", 1}}, true},
};

class ManagerParameters : public ManagerTest, public ::testing::WithParamInterface<ParameterCase> {};

TEST_P(ManagerParameters, AttachesTheDevicesNamedOrFound)
{
    const ParameterCase &c = GetParam();
    // Left without a value, this unsets the variable; an empty string sets it to nothing.
    std::optional<std::string> value;
    if (c.variable == Variable::Empty)
        value = "";
    else if (c.variable == Variable::Set)
        value = c.variableValue;
    // Has to be in place before createManager(), since the variable is read while the manager is
    // constructed.
    const ScopedEnvironment variable(ParametersVariable, value);

    std::unique_ptr<VObject> manager = createManager(c.specification);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(addedPaths(), c.attached);
    EXPECT_EQ(receiver.deviceCounts(), c.counts);
    EXPECT_EQ(log.contains(DiscoveryLine), c.discovery);
    for (const auto &[name, grab] : c.grabs)
        EXPECT_EQ(device(name.c_str()).grabArguments(), std::vector<int>{grab}) << name;
    EXPECT_EQ(descriptorsOpenOn(device("input/event3").path()), 0) << "the mouse is never attached";
    EXPECT_TRUE(log.warnings().empty());
}

INSTANTIATE_TEST_SUITE_P(Strings, ManagerParameters, ::testing::ValuesIn(parameterCases),
                         [](const ::testing::TestParamInfo<ParameterCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ManagerTest, CreatedObjectReportsItsOwnClass)
{
    std::unique_ptr<VObject> manager = createManager("/dev/input/event0");
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->metaObject()->className, "VEvdevKeyboardManager");
    EXPECT_TRUE(manager->inherits("VObject"));
}

TEST_F(ManagerTest, PathNamedTwiceKeepsOneOpenDevice)
{
    // The grab element stands between the two paths and applies to both attachments.
    std::unique_ptr<VObject> manager = createManager("/dev/input/event0:grab=1:/dev/input/event0");
    // Two opens but one descriptor: the second attachment replaces the first. Had the first still
    // held its grab, the kernel would refuse the second one as busy.
    EXPECT_EQ(device("input/event0").openCount(), 2);
    EXPECT_EQ(descriptorsOpenOn(device("input/event0").path()), 1);
    EXPECT_EQ(device("input/event0").grabArguments(), (std::vector<int>{1, 1}));
    EXPECT_EQ(device("input/event0").grabErrors(), (std::vector<int>{0, 0})) << "each grab held alone";
    manager.reset();
    EXPECT_EQ(descriptorsOpenOn(device("input/event0").path()), 0);
}

TEST_F(ManagerTest, HandlersGetTheStringWithoutItsPaths)
{
    // The keymap element reaches the handler as the only one: its file is
    // tried (and is missing), and the empty elements around it are harmless.
    std::unique_ptr<VObject> manager =
        createManager("keymap=/nonexistent/a.vmap:/dev/input/event0::repeat-delay=250:");
    EXPECT_EQ(addedPaths(), std::vector<std::string>{e0});
    // The 250 comes from the element behind the path that was taken out. The 80 is not in the
    // string, so it is a default.
    EXPECT_EQ(device("input/event0").repeatSettings(), (std::vector<std::array<int, 2>>{{250, 80}}));
    EXPECT_TRUE(log.contains("/nonexistent/a.vmap"));
    // The missing keymap file does not keep the keyboard from being attached and counted.
    EXPECT_EQ(receiver.deviceCounts(), (Counts{{2, 1}}));
}

struct FailureCase {
    const char *name;
    const char *specification;
    const char *failingPath;
};

// One path has no node at all, the other a node that refuses to open; the outcome must be the
// same.
const FailureCase failureCases[] = {
    {"missing_node", "/dev/input/event9", "/dev/input/event9"},
    {"unopenable_node", "/dev/input/event5:grab=1", "/dev/input/event5"},
};

class ManagerDeviceFailure : public ManagerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ManagerDeviceFailure, WarnsTwiceCountsNothingAndDoesNotDiscover)
{
    testbed.addUnopenableNode("input/event5");
    std::unique_ptr<VObject> manager = createManager(GetParam().specification);
    ASSERT_NE(manager, nullptr);

    const std::vector<LogCapture::Line> warnings = log.warnings();
    ASSERT_EQ(warnings.size(), 2u);
    // The first warning only has to name the path; the second is compared whole, together with its
    // category.
    EXPECT_NE(warnings[0].message.find(GetParam().failingPath), std::string::npos) << warnings[0].message;
    EXPECT_EQ(warnings[1].message, std::string("Failed to open keyboard device ") + GetParam().failingPath);
    EXPECT_EQ(warnings[1].category, "default");
    EXPECT_TRUE(receiver.deviceCounts().empty());
    EXPECT_FALSE(log.contains(DiscoveryLine));
    // Zero opens show that the other keyboards were not even tried once a path had been named.
    for (const char *name : {"input/event0", "input/event1", "input/event2"})
        EXPECT_EQ(device(name).openCount(), 0) << name;
}

INSTANTIATE_TEST_SUITE_P(Devices, ManagerDeviceFailure, ::testing::ValuesIn(failureCases),
                         [](const ::testing::TestParamInfo<FailureCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ManagerTest, FailingDeviceIsSkippedAndTheRestAttached)
{
    testbed.addUnopenableNode("input/event5");
    std::unique_ptr<VObject> manager = createManager("/dev/input/event5:/dev/input/event1");
    // The failing device comes first in the string and adds nothing, so the first count told is
    // already event1's 1.
    EXPECT_EQ(receiver.deviceCounts(), (Counts{{2, 1}}));
    EXPECT_EQ(descriptorsOpenOn(device("input/event1").path()), 1);
    EXPECT_EQ(log.count("Failed to open keyboard device /dev/input/event5"), 1);
}

TEST_F(ManagerTest, DestructionClosesEveryKeyboardWithoutCounting)
{
    std::unique_ptr<VObject> manager = createManager("");
    ASSERT_EQ(receiver.deviceCounts(), (Counts{{2, 1}, {2, 2}, {2, 3}}));
    for (const char *name : {"input/event0", "input/event1", "input/event2"})
        EXPECT_EQ(descriptorsOpenOn(device(name).path()), 1) << name;
    // Drops the three counts of the construction, so whatever is recorded later comes from the
    // destruction.
    receiver.clear();

    manager.reset();
    // Without this flush a count still queued at destruction would go unnoticed and the check
    // below would pass too easily.
    RecordingReceiver::flush();
    for (const char *name : {"input/event0", "input/event1", "input/event2"})
        EXPECT_EQ(descriptorsOpenOn(device(name).path()), 0) << name;
    EXPECT_TRUE(receiver.entries().empty());
}

TEST_F(ManagerTest, KeysTypedOnAnAttachedKeyboardReachTheFramework)
{
    std::unique_ptr<VObject> manager = createManager("/dev/input/event1");
    receiver.clear();
    device("input/event1").key(KEY_A, 1);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !receiver.keyEvents().empty(); }));
    const VKeyEventRecord key = receiver.keyEvents().front();
    EXPECT_EQ(key.type, 6);
    // 0x41 is the code of the upper-case letter although Shift is up; the text further down is the
    // lower-case letter typed.
    EXPECT_EQ(key.key, 0x41);
    EXPECT_EQ(key.nativeScanCode, 38u);
    EXPECT_EQ(key.text, VString("a"));
}

} // namespace

// The framework's plugin loader with the real module: where it looks, and
// the modules it passes over. Runs without emulated devices.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "log_capture.h"
#include "plugin_test_support.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vpluginloader.h"

namespace {

constexpr const char *PluginPath = "VESK_PLUGIN_PATH";

TEST(PluginLoaderSearch, WithoutTheVariableABuildTreeFrameworkSearchesTheBuildTree)
{
    const ScopedEnvironment unset(PluginPath, std::nullopt);
    EXPECT_EQ(VGenericPluginFactory::pluginDirectories(), VStringList{VString(VESK_BUILD_PLUGIN_DIR)});
    // The exact list also shows that no other directory is searched: further modules with keys
    // would add to it.
    EXPECT_EQ(VGenericPluginFactory::keys(), VStringList{"EvdevKeyboard"});
}

// An empty entry stands for the own directory (the build's, here), which is
// then listed once, where it first stands.
TEST(PluginLoaderSearch, VariableListsDirectoriesInOrderEmptyEntriesForTheOwnOne)
{
    const ScopedEnvironment path(PluginPath, std::string("/nonexistent/a::") + VESK_BUILD_PLUGIN_DIR + ":");
    EXPECT_EQ(VGenericPluginFactory::pluginDirectories(),
              (VStringList{VString("/nonexistent/a"), VString(VESK_BUILD_PLUGIN_DIR)}));
    EXPECT_EQ(VGenericPluginFactory::keys(), VStringList{"EvdevKeyboard"});
}

TEST(PluginLoaderSearch, EmptyVariableIsAsIfUnset)
{
    // Set but empty, unlike the unset variable of the first test; it must not be taken for a list
    // with no directories.
    const ScopedEnvironment empty(PluginPath, std::string());
    EXPECT_EQ(VGenericPluginFactory::pluginDirectories(), VStringList{VString(VESK_BUILD_PLUGIN_DIR)});
}

TEST(PluginLoaderSearch, ModulesThatAreNoGenericPluginsAreSkippedWithAWarning)
{
    TempDir broken;
    // Modules are looked for in the "generic" subdirectory of a listed directory, so the bad files
    // have to lie there to be met at all.
    std::filesystem::create_directory(broken.file("generic"));
    std::ofstream(broken.file("generic/broken.so")) << "not an ELF file";
    std::ofstream(broken.file("generic/README")) << "not a module at all";
    // The build directory comes last, so the search meets the broken and the unsuitable modules
    // before the one that has the key. With it in front, the search could end before reaching
    // them.
    const ScopedEnvironment path(PluginPath, broken.path() + ":" + VESK_FAKE_PLUGIN_DIR + ":" + VESK_BUILD_PLUGIN_DIR);
    LogCapture log;

    // A node that does not exist: the manager is made, and attaches nothing.
    std::unique_ptr<VObject> manager(VGenericPluginFactory::create("EvdevKeyboard", "/dev/vesk-no-such-node"));
    EXPECT_NE(manager, nullptr);
    EXPECT_EQ(log.count("Cannot load plugin module '" + broken.file("generic/broken.so") + "'"), 1);
    EXPECT_EQ(log.count("is not a generic plugin (interface 'org.vesk.SomeOtherInterface/1.0')"), 1);
    EXPECT_EQ(log.count("has metadata without a \"Keys\" list of texts"), 1);
    // A file that is not named like a module is passed over without a word, whereas broken.so
    // above is tried and reported.
    EXPECT_EQ(log.count("README"), 0);
}

TEST(PluginLoaderSearch, NoModuleForTheKeyGivesNull)
{
    const ScopedEnvironment path(PluginPath, VESK_BUILD_PLUGIN_DIR);
    LogCapture log;
    EXPECT_EQ(VGenericPluginFactory::create("LinuxInputMouse", ""), nullptr);
    // A sound module that merely lacks the key is no reason for a warning; the caller learns of it
    // from the null alone.
    EXPECT_TRUE(log.lines().empty());
}

// Opening a bare "/dev/" fails (it is a directory): it still counts as a
// device path, so there is no discovery.
TEST(PluginManagerPaths, BareDevPrefixIsADevicePath)
{
    const ScopedEnvironment path(PluginPath, VESK_BUILD_PLUGIN_DIR);
    // A value in this variable would take the place of the "/dev/" passed to create below.
    const ScopedEnvironment noVariable("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt);
    VFrameworkQueue::discard();
    RecordingReceiver receiver;
    // Debug lines are turned on so that the last check, for a message that must be absent, cannot
    // pass merely because such lines are off.
    LogCapture log("vesk.nyx.input.debug=true");
    std::unique_ptr<VObject> manager(VGenericPluginFactory::create("EvdevKeyboard", "/dev/"));
    RecordingReceiver::flush();
    ASSERT_NE(manager, nullptr);
    const std::vector<LogCapture::Line> warnings = log.warnings();
    // Has to stop the test on failure, since the next lines index both warnings.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].message.find("'/dev/'"), std::string::npos) << warnings[0].message;
    EXPECT_EQ(warnings[1].message, "Failed to open keyboard device /dev/");
    EXPECT_TRUE(receiver.deviceCounts().empty());
    EXPECT_FALSE(log.contains("Using device discovery"));
}

} // namespace

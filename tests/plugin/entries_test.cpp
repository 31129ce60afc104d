// The module as the framework sees it: what it exports, its metadata, its
// plugin object and the keys that plugin answers to.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "emulated_devices.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "plugin_test_support.h"
#include "recording_receiver.h"
#include "vgenericplugin.h"
#include "vpluginloader.h"

namespace {

// Loads the built module directly with dlopen, looks up its two entries with dlsym and checks what
// they return, then creates the keyboard manager both through the plugin object and through the
// framework's loader. The code behind a plugin object lives in the module, so the handle must
// outlive every object made from it. The tests get this by declaring the handle first, since
// locals are destroyed in reverse order. The symbol table is read separately, by running nm on the
// file.
struct ModuleCloser {
    // unique_ptr skips its deleter for a null pointer, so a failed dlopen leads to no dlclose.
    void operator()(void *handle) const { dlclose(handle); }
};
using Module = std::unique_ptr<void, ModuleCloser>;

Module openBuiltModule()
{
    // RTLD_NOW resolves every function at load, so a missing symbol shows up here and not in the
    // middle of a test. RTLD_LOCAL keeps the module's names out of the global scope.
    Module module(dlopen(builtModulePath().c_str(), RTLD_NOW | RTLD_LOCAL));
    // A fatal ASSERT cannot be used in a function that returns a value, so each caller asserts on
    // the handle again.
    EXPECT_TRUE(module) << dlerror();
    return module;
}

// The names in the module's dynamic symbol table that it defines itself.
std::set<std::string> definedDynamicSymbols(const std::string &path)
{
    std::set<std::string> names;
    const std::string command = "nm -D --defined-only --format=posix '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    // The empty set returned here still fails the test, which expects two names.
    if (!pipe)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe.get())) {
        const std::string text(line);
        // The posix format puts the name first, so "vesk_plugin_instance T 1139 1a" gives
        // "vesk_plugin_instance".
        names.insert(text.substr(0, text.find(' ')));
    }
    return names;
}

TEST(PluginModule, ExportsOnlyItsTwoEntries)
{
    const std::set<std::string> expected{"vesk_plugin_instance", "vesk_plugin_query_metadata"};
    // Comparing whole sets catches an extra export as well as a missing one.
    EXPECT_EQ(definedDynamicSymbols(builtModulePath()), expected);
}

TEST(PluginModule, MetadataNamesTheGenericPluginInterfaceClassAndKey)
{
    Module module = openBuiltModule();
    ASSERT_TRUE(module);
    const auto query =
        reinterpret_cast<VPluginQueryMetadataFunction>(dlsym(module.get(), "vesk_plugin_query_metadata"));
    ASSERT_NE(query, nullptr);
    const VPluginMetaData *metadata = query();
    ASSERT_NE(metadata, nullptr);
    EXPECT_STREQ(metadata->iid, VGenericPluginFactoryInterface_iid);
    EXPECT_STREQ(metadata->className, "VEvdevKeyboardPlugin");
    // What the loader reads out of it.
    searchBuiltPlugins();
    EXPECT_EQ(VGenericPluginFactory::keys(), VStringList{"EvdevKeyboard"});
}

TEST(PluginModule, InstanceEntryGivesOneObjectWhileItLives)
{
    Module module = openBuiltModule();
    ASSERT_TRUE(module);
    const auto instance = reinterpret_cast<VPluginInstanceFunction>(dlsym(module.get(), "vesk_plugin_instance"));
    ASSERT_NE(instance, nullptr);

    VObject *first = instance();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->metaObject()->className, "VEvdevKeyboardPlugin");
    EXPECT_TRUE(first->inherits("VGenericPlugin"));
    // The module carries its own copy of the framework's type information.
    EXPECT_EQ(vobject_cast<VGenericPlugin>(first), first);
    // Without a parent nothing else deletes the object, so the caller has to.
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(instance(), first);

    // The framework owns it: once destroyed, the next call makes a new one.
    VPointer<VObject> watched(first);
    delete first;
    EXPECT_TRUE(watched.isNull());
    // The new object may get the address of the deleted one, so it is not compared with first.
    std::unique_ptr<VObject> second(instance());
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->metaObject()->className, "VEvdevKeyboardPlugin");
    EXPECT_EQ(instance(), second.get());
}

// One key and whether the plugin must answer to it. The name becomes part of the test's name, so
// it has to be unique and made of letters, digits and underscores.
struct KeyCase {
    const char *name;
    const char *key;
    bool answers;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const KeyCase &c, std::ostream *out)
{
    *out << c.name;
}

// Only the case of letters may differ: the longer, shortened and space-led keys show that the
// whole text is compared, untrimmed.
const KeyCase keyCases[] = {
    {"as_declared", "EvdevKeyboard", true},
    {"lower_case", "evdevkeyboard", true},
    {"upper_case", "EVDEVKEYBOARD", true},
    {"mixed_case", "eVdEvKeYbOaRd", true},
    {"longer", "EvdevKeyboard2", false},
    {"empty", "", false},
    {"prefix", "Evdev", false},
    {"leading_space", " EvdevKeyboard", false},
    {"other_plugin", "EvdevMouse", false},
};

class PluginCreateKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(PluginCreateKey, AnswersToItsKeyInAnyCaseOnly)
{
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard = testbed.addDevice("input/event0");
    RecordingReceiver receiver;
    LogCapture log;
    Module module = openBuiltModule();
    ASSERT_TRUE(module);
    const auto instance = reinterpret_cast<VPluginInstanceFunction>(dlsym(module.get(), "vesk_plugin_instance"));
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<VObject> pluginObject(instance());
    ASSERT_TRUE(pluginObject && pluginObject->inherits("VGenericPlugin"));
    // The inherits check above is what makes this cast valid.
    auto *plugin = static_cast<VGenericPlugin *>(pluginObject.get());

    std::unique_ptr<VObject> created(plugin->create(GetParam().key, "/dev/input/event0"));
    // Flushing comes before both branches, so that an empty receiver below does not just mean
    // events still waiting in the queue.
    RecordingReceiver::flush();
    if (GetParam().answers) {
        ASSERT_NE(created, nullptr);
        EXPECT_EQ(created->parent(), nullptr);
        EXPECT_EQ(descriptorsOpenOn(keyboard.path()), 1);
        // One entry: device type 2 with a count of 1.
        EXPECT_EQ(receiver.deviceCounts(), (std::vector<std::pair<int, int>>{{2, 1}}));
    } else {
        EXPECT_EQ(created, nullptr);
        // A key that is not the plugin's must have no side effect: the node is not even opened.
        EXPECT_EQ(keyboard.openCount(), 0);
        EXPECT_TRUE(receiver.entries().empty());
        EXPECT_TRUE(log.lines().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, PluginCreateKey, ::testing::ValuesIn(keyCases),
                         [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(PluginLoader, CreatesTheManagerByKeyIgnoringCase)
{
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard = testbed.addDevice("input/event0");
    searchBuiltPlugins();
    std::unique_ptr<VObject> manager(VGenericPluginFactory::create("evdevKEYBOARD", "/dev/input/event0:grab=1"));
    ASSERT_NE(manager, nullptr);
    // The option after the path reached the device: one grab call, with argument 1.
    EXPECT_EQ(keyboard.grabArguments(), std::vector<int>{1});
    EXPECT_EQ(VGenericPluginFactory::create("NoSuchPlugin", ""), nullptr);
    // The manager has to go before the next check, since it holds the node open while it lives.
    manager.reset();
    EXPECT_EQ(descriptorsOpenOn(keyboard.path()), 0);
}

} // namespace

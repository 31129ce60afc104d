// The keyboard manager's own operations, on a manager built straight from
// its sources: attaching a path again, detaching, reloading keymaps, the
// language lock, and the discovery's signals.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulated_devices.h"
#include "log_capture.h"
#include "open_descriptors.h"
#include "plugin_test_support.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "temp_dir.h"
#include "vdevicediscovery.h"
#include "vevdevkeyboardhandler.h"
#include "vevdevkeyboardmanager.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vkeymap.h"
#include "vkeymapfile.h"

namespace {

using Counts = std::vector<std::pair<int, int>>;
// Drives the manager by direct calls and by emitting its discovery's signals, on three emulated
// keyboards. Tests build it with createManager(), which drops the counts and log lines of the
// construction, so that countsTold() and the log show what the tested calls caused. Results are
// read from the handlers that keyboard() returns, from the devices' own records of opens, grabs
// and writes, and from the counts told. Keymap files are told apart by their number of records.
const VString e0("/dev/input/event0"), e1("/dev/input/event1"), e2("/dev/input/event2");

// Asks the input device manager directly, without the receiver, so it gives the count of that very
// moment even inside a destroyed slot, where nothing has been flushed.
int keyboardCountNow()
{
    return VGuiApplicationPrivate::inputDeviceManager()->deviceCount(VInputDeviceManager::DeviceTypeKeyboard);
}

class ManagerOperations : public ::testing::Test {
protected:
    ManagerOperations()
    {
        for (const char *name : {"input/event0", "input/event1", "input/event2"})
            testbed.addDevice(name);
    }

    std::unique_ptr<VEvdevKeyboardManager> createManager(const VString &specification)
    {
        auto manager = std::make_unique<VEvdevKeyboardManager>(specification);
        // The flush has to precede the clearing; the other way round, the counts of the
        // construction would turn up in the test's first countsTold().
        RecordingReceiver::flush();
        receiver.clear();
        log.clear();
        return manager;
    }

    // Leaves the receiver as it is, so a second call returns the earlier counts again with the
    // newer ones behind them.
    Counts countsTold()
    {
        RecordingReceiver::flush();
        return receiver.deviceCounts();
    }

    // A keymap file of `records` copies of one record for KEY_A, so that the
    // size of the installed table tells which file a handler holds.
    std::string writeKeymap(const std::string &name, int records)
    {
        const std::vector<VKeymap::KeymapEntry> keymap(records, VKeymap::KeymapEntry{KEY_A, 'x', 'X', 0, 0, 0});
        const std::string path = temp.file(name);
        // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(writeKeymapFile(VString(path), keymap.data(), uint32_t(keymap.size()), nullptr, 0));
        return path;
    }

    static bool usesBuiltinKeymap(const VEvdevKeyboardHandler *handler)
    {
        return handler->keymap() == VKeymap::builtinKeymap;
    }

    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    TempDir temp;
    RecordingReceiver receiver;
    // The debug category is on so that the "Removing keyboard at" line is captured. It also makes
    // an empty log say more: not even a debug line was written.
    LogCapture log{"vesk.nyx.input.debug=true"};
};

TEST_F(ManagerOperations, DetachOfAPathNotAttachedDoesNothing)
{
    auto manager = createManager(e0);
    manager->detachKeyboard(e1);
    // Paths are compared as text. A trailing blank, or a detour through ".." that leads to the
    // same node, matches nothing, and event0 stays attached.
    manager->detachKeyboard(VString("/dev/input/event0 "));
    manager->detachKeyboard(VString("/dev/input/../input/event0"));
    EXPECT_TRUE(countsTold().empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_NE(manager->keyboard(e0), nullptr);
}

TEST_F(ManagerOperations, DetachTellsTheLowerCountBeforeTheHandlerGoes)
{
    auto manager = createManager(VString("/dev/input/event0:/dev/input/event1"));
    VEvdevKeyboardHandler *handler = manager->keyboard(e0);
    ASSERT_NE(handler, nullptr);
    // The value -1 would show that the slot never ran.
    int countWhenDestroyed = -1;
    // Runs while the handler is being destroyed. Reading 1 here, with two keyboards at the start,
    // shows that the count was lowered beforehand.
    handler->destroyed.connect(nullptr, [&](VObject *) { countWhenDestroyed = keyboardCountNow(); });

    manager->detachKeyboard(e0);
    EXPECT_EQ(countWhenDestroyed, 1);
    EXPECT_EQ(countsTold(), (Counts{{2, 1}}));
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages().front(), "Removing keyboard at \"/dev/input/event0\"");
    EXPECT_EQ(log.count("Removing keyboard at"), 1);
    EXPECT_EQ(manager->keyboard(e0), nullptr);
    // The descriptor is closed by the time detachKeyboard() returns; no event processing is needed
    // for it.
    EXPECT_EQ(descriptorsOpenOn("/dev/input/event0"), 0);
    EXPECT_NE(manager->keyboard(e1), nullptr);
}

TEST_F(ManagerOperations, AttachingAPathAgainDestroysTheEarlierHandlerBeforeOpening)
{
    auto manager = createManager(VString("/dev/input/event0:grab=1"));
    EmulatedDevice &device = *testbed.device("input/event0");
    VPointer<VEvdevKeyboardHandler> earlier(manager->keyboard(e0));
    int opensWhenDestroyed = -1;
    // The device counts its opens, so 1 at this moment means that the second open has not happened
    // yet.
    earlier->destroyed.connect(nullptr, [&](VObject *) { opensWhenDestroyed = device.openCount(); });

    manager->attachKeyboard(e0);
    EXPECT_TRUE(earlier.isNull());
    EXPECT_EQ(opensWhenDestroyed, 1) << "the earlier handler must go before the device is opened again";
    EXPECT_NE(manager->keyboard(e0), nullptr);
    EXPECT_EQ(descriptorsOpenOn(device.path()), 1);
    // The second 1 shows that the manager keeps its options: attachKeyboard() is given a path
    // only, yet the new handler asks for the grab too.
    EXPECT_EQ(device.grabArguments(), (std::vector<int>{1, 1}));
    EXPECT_EQ(device.grabErrors(), (std::vector<int>{0, 0})) << "the earlier descriptor, closed, let its grab go";
    // Replacing a handler tells one count, the final 1; the moment without a keyboard is not told
    // as 0.
    EXPECT_EQ(countsTold(), (Counts{{2, 1}}));
}

TEST_F(ManagerOperations, AttachingAPathAgainThatFailsTellsTheLowerCount)
{
    auto manager = createManager(VString("/dev/input/event0:/dev/input/event2"));
    // The handler attached at the start already has its descriptor. Only the next open fails, and
    // by then the earlier handler is gone.
    testbed.makeUnopenable("input/event2");

    manager->attachKeyboard(e2);
    EXPECT_EQ(manager->keyboard(e2), nullptr);
    // The total falls from 2 to 1 although the call was an attach, so the count has to be told on
    // the failing path as well.
    EXPECT_EQ(countsTold(), (Counts{{2, 1}}));
    EXPECT_EQ(log.count("Failed to open keyboard device /dev/input/event2"), 1);
    EXPECT_NE(manager->keyboard(e0), nullptr);
}

TEST_F(ManagerOperations, ReloadWithAFileLoadsItEverywhereAndKeepsItForLaterKeyboards)
{
    const std::string file = writeKeymap("c.vmap", 3);
    auto manager = createManager(VString("/dev/input/event0:/dev/input/event1"));
    manager->reloadKeymap(VString(file));
    for (const VString &path : {e0, e1})
        EXPECT_EQ(manager->keyboard(path)->keymapSize(), 3);

    manager->attachKeyboard(e2);
    EXPECT_EQ(manager->keyboard(e2)->keymapSize(), 3);
    // The one count comes from attaching event2; the reload tells none.
    EXPECT_EQ(countsTold(), (Counts{{2, 3}}));
}

TEST_F(ManagerOperations, KeymapElementOverridesTheReloadedDefaultForLaterKeyboards)
{
    // The sizes trace the choice: event0 starts with the 2 records of its keymap element and goes
    // to 3 on the reload, while event1, attached afterwards, reads the element again and has 2.
    const std::string own = writeKeymap("own.vmap", 2);
    const std::string reloaded = writeKeymap("reloaded.vmap", 3);
    auto manager = createManager(VString("keymap=" + own + ":/dev/input/event0"));
    EXPECT_EQ(manager->keyboard(e0)->keymapSize(), 2);
    manager->reloadKeymap(VString(reloaded));
    EXPECT_EQ(manager->keyboard(e0)->keymapSize(), 3);
    manager->attachKeyboard(e1);
    EXPECT_EQ(manager->keyboard(e1)->keymapSize(), 2);
}

struct EmptyReloadCase {
    const char *name;
    const char *keymapElements;  // "@a" and "@b" stand for two keymap files
    int expectedRecords;         // 0: the built-in keymap
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const EmptyReloadCase &c, std::ostream *out)
{
    *out << c.name;
}

// With several keymap elements the last one decides, even when it is empty, which selects the
// built-in table. Element names are case-sensitive, so "Keymap=@b" is passed over and the 2
// records of "@a" stay.
const EmptyReloadCase emptyReloadCases[] = {
    {"last_keymap_element_wins", "keymap=@a:keymap=@b", 3},
    {"last_element_empty_means_builtin", "keymap=@a:keymap=", 0},
    {"no_keymap_element_means_builtin", "grab=0", 0},
    {"upper_case_element_is_not_a_keymap", "keymap=@a:Keymap=@b", 2},
};

class ManagerEmptyReload : public ManagerOperations, public ::testing::WithParamInterface<EmptyReloadCase> {};

TEST_P(ManagerEmptyReload, GoesBackToTheKeymapOfTheParameterString)
{
    const std::string a = writeKeymap("a.vmap", 2);
    const std::string b = writeKeymap("b.vmap", 3);
    const std::string other = writeKeymap("other.vmap", 5);
    std::string elements = GetParam().keymapElements;
    // The inner loop searches from the beginning after each replacement, so a path must not
    // contain a marker itself, or the loop would not end.
    for (const auto &[marker, path] : {std::pair{"@a", a}, std::pair{"@b", b}})
        for (size_t at; (at = elements.find(marker)) != std::string::npos;)
            elements.replace(at, 2, path);
    auto manager = createManager(VString(elements + ":/dev/input/event0:/dev/input/event1"));
    // Puts both handlers on a table of 5 records, a size no row expects, so the empty reload
    // cannot pass by doing nothing.
    manager->reloadKeymap(VString(other));

    manager->reloadKeymap(VString());
    for (const VString &path : {e0, e1}) {
        const VEvdevKeyboardHandler *handler = manager->keyboard(path);
        if (GetParam().expectedRecords == 0)
            EXPECT_TRUE(usesBuiltinKeymap(handler));
        else
            EXPECT_EQ(handler->keymapSize(), GetParam().expectedRecords);
    }
    EXPECT_TRUE(countsTold().empty());
}

INSTANTIATE_TEST_SUITE_P(Strings, ManagerEmptyReload, ::testing::ValuesIn(emptyReloadCases),
                         [](const ::testing::TestParamInfo<EmptyReloadCase> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(ManagerOperations, ToggleLanguageLockFlipsEveryKeyboardAndNothingElse)
{
    auto manager = createManager(VString("/dev/input/event0:/dev/input/event1"));
    // Drops what attaching may have written, so that the check at the end covers the two toggles
    // alone.
    for (EmulatedDevice *device : {testbed.device("input/event0"), testbed.device("input/event1")})
        device->clearWritten();

    manager->toggleLanguageLock();
    for (const VString &path : {e0, e1})
        EXPECT_TRUE(manager->keyboard(path)->keyState.languageLock);
    manager->toggleLanguageLock();
    for (const VString &path : {e0, e1})
        EXPECT_FALSE(manager->keyboard(path)->keyState.languageLock);

    // The language lock lives in the key state only; toggling it sends no record to a device.
    for (EmulatedDevice *device : {testbed.device("input/event0"), testbed.device("input/event1")})
        EXPECT_TRUE(device->writtenRecords().empty());
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(countsTold().empty());
}

TEST_F(ManagerOperations, DiscoverySignalsAttachAndDetach)
{
    auto manager = createManager(VString());
    EXPECT_NE(manager->keyboard(e0), nullptr);
    VDeviceDiscovery *discovery = nullptr;
    for (VObject *child : manager->children())
        if (auto *found = vobject_cast<VDeviceDiscovery>(child))
            discovery = found;
    ASSERT_NE(discovery, nullptr);

    // All three keyboards are attached at the start, so event2 is taken out first to give the
    // detected signal something to add.
    manager->detachKeyboard(e2);
    discovery->deviceRemoved.emit(e1);
    EXPECT_EQ(manager->keyboard(e1), nullptr);
    discovery->deviceDetected.emit(e2);
    EXPECT_NE(manager->keyboard(e2), nullptr);
    // From three keyboards: 2 after the direct detach, 1 after the removed signal, 2 again after
    // the detected one. The signals take effect within emit(), which is why no wait is needed.
    EXPECT_EQ(countsTold(), (Counts{{2, 2}, {2, 1}, {2, 2}}));
}

TEST_F(ManagerOperations, ManagerWithNamedDevicesHasNoDiscovery)
{
    // No such node exists in the testbed. Even with no keyboard opened, naming a path rules
    // discovery out.
    auto manager = createManager(VString("/dev/input/event9"));
    for (VObject *child : manager->children())
        EXPECT_EQ(vobject_cast<VDeviceDiscovery>(child), nullptr);
}

} // namespace

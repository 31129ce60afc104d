// Construction, keymap installation, language lock and destruction.

#include <linux/input.h>

#include <fstream>

#include "handler_fixture.h"
#include "vsocketnotifier.h"

using namespace VKeymap;
using ComposeState = VKeyState::ComposeState;
using Lock = VKeyState::Lock;

namespace {

// Takes a handler through its life: construction with built-in or loaded tables, a later load that
// succeeds or fails, restoring the built-in tables, and destruction. Besides the handler's own
// state, the tests read captured log messages and the emulated device's count of EVIOCGLED
// queries. Construction makes one such query with or without a keymap file, an explicit restore
// makes one more, and a failed load on a running handler makes none, so the count shows how often
// the built-in tables were put back.
const char *const DebugRules = "vesk.nyx.input.debug=true";

} // namespace

TEST_F(HandlerTest, ConstructionInstallsBuiltinTablesAndWatchesTheDevice)
{
    // Captures before the handler exists, because the messages checked below come from its
    // constructor.
    LogCapture log(DebugRules);
    auto handler = makeHandler();

    EXPECT_EQ(handler->keymap(), &builtinKeymap[0]);
    EXPECT_EQ(handler->keymapSize(), 612);
    EXPECT_EQ(handler->composeTable(), &builtinComposeTable[0]);
    EXPECT_EQ(handler->composeTableSize(), 147);
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), 1);
    EXPECT_EQ(handler->objectName(), "LinuxInput Keyboard Handler");
    EXPECT_STREQ(handler->metaObject()->className, "VEvdevKeyboardHandler");
    EXPECT_EQ(handler->devicePath(), VString(keyboard.path()));
    EXPECT_GE(handler->fd(), 0);
    ASSERT_NE(handler->notifier(), nullptr);
    EXPECT_EQ(handler->notifier()->socket(), handler->fd());
    EXPECT_EQ(handler->notifier()->parent(), handler.get());
    // 0xffff goes with the Idle state: no dead key is waiting to be combined.
    EXPECT_EQ(handler->keyState.deadUnicode, 0xffff);
    EXPECT_EQ(handler->keyState.composeState, ComposeState::Idle);
    EXPECT_EQ(handler->keyState.modifierState, 0);
    EXPECT_FALSE(handler->keyState.languageLock);

    const std::vector<std::string> expected = {
        "Create keyboard handler with for device \"/dev/input/event0\"",
        "Unload current keymap and restore built-in",
        "numlock=0 , capslock=0, scrolllock=0",
    };
    // The whole list is compared, so an extra, missing or reordered message fails the test.
    EXPECT_EQ(log.messages(), expected);
}

// The two flags handed to makeHandler; the suite runs all four combinations.
struct FlagCase {
    bool disableZap;
    bool enableCompose;
};

// Repeats each keymap outcome (none given, rejected, loaded) under every flag combination, since
// only a loaded file may change a flag, and then only compose.
class HandlerFlagsTest : public HandlerTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(HandlerFlagsTest, BuiltinKeymapKeepsTheFlagsAsGiven)
{
    auto handler = makeHandler({}, GetParam().disableZap, GetParam().enableCompose);
    EXPECT_EQ(handler->keyState.noZap, GetParam().disableZap);
    EXPECT_EQ(handler->keyState.composeEnabled, GetParam().enableCompose);
}

TEST_P(HandlerFlagsTest, RejectedKeymapFileFallsBackToBuiltinTables)
{
    const std::string path = temp.file("broken.vmap");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the handler opens the file.
    std::ofstream(path) << "not a keymap";
    LogCapture log(DebugRules);
    auto handler = makeHandler(VString(path), GetParam().disableZap, GetParam().enableCompose);

    EXPECT_EQ(handler->keymap(), &builtinKeymap[0]);
    EXPECT_EQ(handler->composeTable(), &builtinComposeTable[0]);
    // A rejected file must not switch compose on as a loaded one does: with {false, false} it
    // stays off.
    EXPECT_EQ(handler->keyState.composeEnabled, GetParam().enableCompose);
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), 1);

    const std::vector<std::string> expected = {
        "Create keyboard handler with for device \"/dev/input/event0\"",
        "Loading keymap \"" + path + "\"",
        "'" + path + "' is not a valid .vmap keymap file",
        "Unload current keymap and restore built-in",
        "numlock=0 , capslock=0, scrolllock=0",
    };
    EXPECT_EQ(log.messages(), expected);
}

TEST_P(HandlerFlagsTest, LoadedKeymapFileTurnsComposeOn)
{
    const std::string path = writeKeymap("small.vmap", smallKeymap(), smallCompose());
    LogCapture log(DebugRules);
    auto handler = makeHandler(VString(path), GetParam().disableZap, GetParam().enableCompose);

    // Must be an ASSERT: std::equal below reads as many entries from the handler's array as
    // smallKeymap() has, and would run past the end of a shorter one.
    ASSERT_EQ(handler->keymapSize(), int32_t(smallKeymap().size()));
    EXPECT_TRUE(std::equal(smallKeymap().begin(), smallKeymap().end(), handler->keymap()));
    ASSERT_EQ(handler->composeTableSize(), int32_t(smallCompose().size()));
    EXPECT_TRUE(std::equal(smallCompose().begin(), smallCompose().end(), handler->composeTable()));
    // Expected even where enableCompose was given as false; noZap, in contrast, stays as given.
    EXPECT_TRUE(handler->keyState.composeEnabled);
    EXPECT_EQ(handler->keyState.noZap, GetParam().disableZap);
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), 1);

    // A successful load also logs the restore: the old tables are unloaded on the way to the new
    // ones, which accounts for the single LED query.
    const std::vector<std::string> expected = {
        "Create keyboard handler with for device \"/dev/input/event0\"",
        "Loading keymap \"" + path + "\"",
        "Unload current keymap and restore built-in",
        "numlock=0 , capslock=0, scrolllock=0",
    };
    EXPECT_EQ(log.messages(), expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, HandlerFlagsTest,
                         ::testing::Values(FlagCase{false, false}, FlagCase{true, false}, FlagCase{false, true},
                                           FlagCase{true, true}),
                         [](const auto &info) {
                             // Test names must be unique and hold only letters, digits and
                             // underscores; {true, false} becomes "no_zap_no_compose".
                             return std::string(info.param.disableZap ? "no_zap" : "zap") +
                                    (info.param.enableCompose ? "_compose" : "_no_compose");
                         });

TEST_F(HandlerTest, KeymapFileWithoutComposeRecordsLeavesNoComposeTable)
{
    auto handler = makeHandler(VString(writeKeymap("plain.vmap", smallKeymap(), {})));
    EXPECT_EQ(handler->keymapSize(), int32_t(smallKeymap().size()));
    // The built-in compose table is not kept as a substitute: the loaded file replaces both
    // tables, even when it has no compose records.
    EXPECT_EQ(handler->composeTable(), nullptr);
    EXPECT_EQ(handler->composeTableSize(), 0);
}

TEST_F(HandlerTest, LoadedTablesTranslateKeys)
{
    RecordingReceiver receiver;
    auto handler = makeHandler(VString(writeKeymap("small.vmap", smallKeymap(), {})));
    keyboard.key(KEY_B, 1);
    // The handler reads the record from the event loop, so the test has to wait before it looks at
    // the first event.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !receiver.keyEvents().empty(); }));
    // The key is the code of capital B although Shift is up; only the text is lower case.
    EXPECT_EQ(receiver.keyEvents()[0].key, 0x42);
    EXPECT_EQ(receiver.keyEvents()[0].text, VString("b"));
}

TEST_F(HandlerTest, RestoreAfterLoadResetsKeyStateAndKeepsFlags)
{
    // Zap is disabled and compose is off as given, so compose found on at the end can only come
    // from the load.
    auto handler = makeHandler(VString(writeKeymap("small.vmap", smallKeymap(), smallCompose())), true, false);
    // Every field that the restore should reset is first moved off its initial value; otherwise
    // the checks below would pass without any reset.
    handler->keyState.modifierState = ModShiftBit;
    handler->keyState.composeState = ComposeState::DeadKeyPending;
    handler->keyState.deadUnicode = u'^';
    handler->toggleLanguageLock();

    // The loaded arrays are freed here, once; the sanitizer build would see a second free or a leak.
    handler->restoreBuiltinKeymap();
    // The second call starts from the built-in tables, which are static and must not be freed.
    handler->restoreBuiltinKeymap();

    EXPECT_EQ(handler->keymap(), &builtinKeymap[0]);
    EXPECT_EQ(handler->composeTable(), &builtinComposeTable[0]);
    EXPECT_EQ(handler->keyState.modifierState, 0);
    EXPECT_EQ(handler->keyState.composeState, ComposeState::Idle);
    EXPECT_EQ(handler->keyState.deadUnicode, 0xffff);
    EXPECT_FALSE(handler->keyState.languageLock);
    EXPECT_TRUE(handler->keyState.noZap);
    EXPECT_TRUE(handler->keyState.composeEnabled) << "a loaded keymap left compose on";
    // One query from construction with the file and one from each of the two restores: 1 + 2 = 3.
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), 3);
}

TEST_F(HandlerTest, LoadingASecondKeymapReplacesTheFirst)
{
    auto handler = makeHandler(VString(writeKeymap("small.vmap", smallKeymap(), smallCompose())));
    const std::vector<KeymapEntry> other = {{KEY_Q, u'q', 0x51, 0x00, Letter, 0}};
    ASSERT_TRUE(handler->loadKeymapFile(VString(writeKeymap("other.vmap", other, {}))));
    EXPECT_EQ(handler->keymapSize(), 1);
    EXPECT_EQ(handler->keymap()[0], other[0]);
    // The compose records of the first file must go as well, although the second file brings none
    // to replace them.
    EXPECT_EQ(handler->composeTable(), nullptr);
}

TEST_F(HandlerTest, FailedLoadKeepsLoadedTablesAndLocks)
{
    auto handler = makeHandler(VString(writeKeymap("small.vmap", smallKeymap(), smallCompose())));
    // Kept as a pointer so that the check below proves the very same array is still installed, not
    // an equal copy.
    const KeymapEntry *tables = handler->keymap();
    handler->keyState.locks[Lock::Caps] = true;
    handler->keyState.modifierState = ModShiftBit;
    // Construction has already queried the LEDs, so the failed load is measured against this
    // count.
    const int queries = keyboard.ioctlCount(EVIOCGLED(2));

    LogCapture log;
    EXPECT_FALSE(handler->loadKeymapFile(VString(temp.file("missing.vmap"))));

    EXPECT_EQ(handler->keymap(), tables);
    EXPECT_EQ(handler->composeTableSize(), int32_t(smallCompose().size()));
    EXPECT_TRUE(handler->keyState.locks[Lock::Caps]);
    EXPECT_EQ(handler->keyState.modifierState, ModShiftBit);
    // An unchanged count shows that the failed load never reached the restore step, which would
    // have cleared the modifiers set above.
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), queries);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(HandlerTest, LanguageLockTogglesBackAndForth)
{
    auto handler = makeHandler();
    // Forgets anything written during construction, so the zero below speaks for the two toggles
    // alone.
    keyboard.clearWritten();
    handler->toggleLanguageLock();
    EXPECT_TRUE(handler->keyState.languageLock);
    handler->toggleLanguageLock();
    EXPECT_FALSE(handler->keyState.languageLock);
    EXPECT_EQ(keyboard.writtenByteCount(), 0u);
}

TEST_F(HandlerTest, DestructionFreesLoadedTablesAndClosesTheDevice)
{
    auto handler = makeHandler(VString(writeKeymap("small.vmap", smallKeymap(), smallCompose())));
    // Copied now because the handler cannot be asked once it is destroyed.
    const int fd = handler->fd();
    ASSERT_TRUE(isOpenDescriptor(fd));
    const int queries = keyboard.ioctlCount(EVIOCGLED(2));

    handler.reset();

    // Descriptors are checked by number, and the system reuses the lowest free one, so nothing may
    // open a file between the reset and this line.
    EXPECT_FALSE(isOpenDescriptor(fd));
    EXPECT_EQ(keyboard.ioctlCount(EVIOCGLED(2)), queries + 1) << "destruction restores the built-in keymap";
}

TEST_F(HandlerTest, DestructionOfADisconnectedHandlerClosesNothingTwice)
{
    auto handler = makeHandler();
    keyboard.unplug();
    LogCapture log;
    // The handler notices the unplugging only when the event loop runs; fd() turning -1 shows it
    // has closed the device.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return handler->fd() == -1; }));
    keyboard.clearWritten();
    // Taken after the disconnect has been handled, so that messages about the disconnect itself
    // are not blamed on the destructor.
    const size_t lines = log.lines().size();
    handler.reset();
    // A device that has gone is asked nothing: no LED query, so no warning, and no LED written.
    EXPECT_EQ(log.lines().size(), lines) << ::testing::PrintToString(log.messages());
    EXPECT_TRUE(keyboard.writtenRecords().empty()) << "LED writes on no descriptor reach nothing";
}

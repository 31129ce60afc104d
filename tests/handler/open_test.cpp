// openKeyboard: options, grab and repeat requests, and devices that cannot be
// opened or are no event devices.

#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>

#include "file_access_checks.h"
#include "handler_fixture.h"

namespace {

// "@" in a parameter string stands for the path of a valid keymap file.
struct OptionCase {
    const char *name;
    const char *parameters;
    // The argument the grab request must carry. The number is passed on as parsed, so 2 and -1
    // arrive unchanged, while "yes" and an empty value give 0.
    int grab;
    // Delay first, then rate, in the order the device receives them; {{400, 80}} is what an option
    // string without repeat elements gives.
    std::optional<std::array<int, 2>> repeat;  // none: no repeat setting written
    bool noZap = false;
    // Also true where a loaded keymap file turns composing on: "keymap_last" has no enable-compose
    // element and still expects it.
    bool compose = false;
    // True when the keymap in use at the end is the file behind "@", false when it is the built-in
    // one.
    bool loadedKeymap = false;
    bool numLock = false;  // with every LED dark at the start
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const OptionCase &c, std::ostream *out)
{
    *out << c.name;
}

// One unusable delay or rate drops the whole repeat setting, not just its own half:
// "repeat-delay=0" writes nothing, although the rate would still be 80. A value must be a whole
// positive decimal that fits an int, so 2147483647 passes and 2147483648 does not; a leading plus
// sign is accepted. Of repeated elements the last one counts, and names must match exactly,
// including case and trailing spaces.
const OptionCase optionCases[] = {
    {"defaults", "", 0, {{400, 80}}},
    {"full_option_string", "keymap=@:enable-compose:repeat-delay=250:repeat-rate=33:grab=1", 1, {{250, 33}}, false,
     true, true},
    {"near_misses_ignored", "Keymap=@:disable-zap=1:enable-compose ", 0, {{400, 80}}},
    {"disable_zap", "disable-zap", 0, {{400, 80}}, true},
    {"enable_compose", "enable-compose", 0, {{400, 80}}, false, true},
    {"flags_only_set", "disable-zap:enable-compose:disable-zap", 0, {{400, 80}}, true, true},
    {"later_delay_wins", "repeat-delay=100:repeat-delay=300", 0, {{300, 80}}},
    {"rate_and_signed_delay", "repeat-rate=20:repeat-delay=+500", 0, {{500, 20}}},
    {"later_grab_wins", "grab=1:grab=0", 0, {{400, 80}}},
    {"grab_two", "grab=2", 2, {{400, 80}}},
    {"grab_negative", "grab=-1", -1, {{400, 80}}},
    {"grab_yes", "grab=yes", 0, {{400, 80}}},
    {"grab_empty", "grab=", 0, {{400, 80}}},
    {"delay_zero", "repeat-delay=0", 0, std::nullopt},
    {"rate_zero", "repeat-rate=0", 0, std::nullopt},
    {"delay_negative", "repeat-delay=-5", 0, std::nullopt},
    {"rate_fast", "repeat-rate=fast", 0, std::nullopt},
    {"delay_with_unit", "repeat-delay=250ms", 0, std::nullopt},
    {"delay_with_space", "repeat-delay= 250", 0, std::nullopt},
    {"delay_hex", "repeat-delay=0x10", 0, std::nullopt},
    {"delay_out_of_range", "repeat-delay=2147483648", 0, std::nullopt},
    {"delay_max", "repeat-delay=2147483647", 0, {{2147483647, 80}}},
    {"empty_and_unknown_elements", ":::/dev/input/event7:unknown:", 0, {{400, 80}}},
    {"empty_keymap_last", "keymap=@:keymap=", 0, {{400, 80}}},
    {"keymap_last", "keymap=:keymap=@", 0, {{400, 80}}, false, true, true},
    {"numlock_on", "numlock=on", 0, {{400, 80}}, false, false, false, true},
    {"numlock_off_after_on", "numlock=on:numlock=off", 0, {{400, 80}}},
    {"numlock_other_value", "numlock=1", 0, {{400, 80}}},
};

class OpenOptionsTest : public HandlerTest, public ::testing::WithParamInterface<OptionCase> {};

} // namespace

TEST_P(OpenOptionsTest, OptionsReachTheDeviceAndTheHandler)
{
    const OptionCase &c = GetParam();
    // Written for every case, though only those with "@" in their parameters name it; the others
    // thereby show that the file's presence alone changes nothing.
    const std::string keymap = writeKeymap("kbd.vmap", smallKeymap(), smallCompose());
    auto handler =
        VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString(substitute(c.parameters, keymap)), {});
    ASSERT_NE(handler, nullptr);

    // Exactly one grab request is expected per opening, even without a grab element: the default 0
    // is sent to the device as well.
    EXPECT_EQ(keyboard.grabArguments(), std::vector<int>{c.grab});
    // evdev refuses to release a grab the descriptor does not hold; the handler comes up all the same.
    EXPECT_EQ(keyboard.grabErrors(), std::vector<int>{c.grab ? 0 : EINVAL});
    std::vector<std::array<int, 2>> repeat;
    if (c.repeat)
        repeat.push_back(*c.repeat);
    // An empty list means that the request was never made, which differs from a request with the
    // default values.
    EXPECT_EQ(keyboard.repeatSettings(), repeat);
    EXPECT_EQ(handler->keyState.noZap, c.noZap);
    EXPECT_EQ(handler->keyState.composeEnabled, c.compose);
    // 612 is the size of the keymap a handler has when no file was loaded, so a failed or skipped
    // load shows up here as 612 in place of the small keymap's size.
    EXPECT_EQ(handler->keymapSize(), c.loadedKeymap ? int32_t(smallKeymap().size()) : 612);
    EXPECT_EQ(handler->keyState.locks[VKeyState::Lock::Num], c.numLock);
}

INSTANTIATE_TEST_SUITE_P(Options, OpenOptionsTest, ::testing::ValuesIn(optionCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandlerTest, OpenKeyboardLogsAndHandsTheDescriptorOver)
{
    // The rule switches the debug category on, and the capture must exist before openKeyboard,
    // since the expected messages are logged during that call.
    LogCapture log("vesk.nyx.input.debug=true");
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "grab=1", {});
    ASSERT_NE(handler, nullptr);
    // The target is looked up while the handler still holds the descriptor; after the reset it
    // could no longer be found from the handler, yet the last check needs it.
    const std::string node = descriptorTarget(handler->fd());
    ASSERT_FALSE(node.empty());
    EXPECT_EQ(descriptorsOpenOn(node), 1) << "one descriptor, held by the handler";
    EXPECT_EQ(keyboard.openCount(), 1);

    const std::vector<std::string> messages = log.messages();
    // Stops the test before the indexing below when fewer messages came; further messages after
    // the third are allowed.
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Try to create keyboard handler for \"/dev/input/event0\" \"grab=1\"");
    EXPECT_EQ(messages[1], "Opening keyboard at \"/dev/input/event0\"");
    EXPECT_EQ(messages[2], "Create keyboard handler with for device \"/dev/input/event0\"");

    handler.reset();
    EXPECT_EQ(descriptorsOpenOn(node), 0);
}

TEST_F(HandlerTest, KeyboardGrabbedElsewhereStillOpens)
{
    // A second, independent opening of the same node. An evdev grab belongs to one open
    // descriptor, so this one can hold it against the handler's.
    const int other = ::open(keyboard.path().c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::ioctl(other, EVIOCGRAB, 1L), 0);

    auto refused = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "grab=1", {});
    ASSERT_NE(refused, nullptr);
    EXPECT_GE(refused->fd(), 0);
    // The list covers every grab on the device, in order: 0 for the one made directly above, then
    // EBUSY for the handler's. The handler exists despite the refusal.
    EXPECT_EQ(keyboard.grabErrors(), (std::vector<int>{0, EBUSY}));
    refused.reset();

    // Closing the descriptor that held the grab lets it go.
    ::close(other);
    auto granted = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "grab=1", {});
    ASSERT_NE(granted, nullptr);
    EXPECT_EQ(keyboard.grabErrors(), (std::vector<int>{0, EBUSY, 0}));
}

TEST_F(HandlerTest, DefaultKeymapFileIsUsedUnlessAKeymapElementOverridesIt)
{
    // The compose table is left empty, as only the keymap's size and identity matter here.
    const std::string keymap = writeKeymap("default.vmap", smallKeymap(), {});
    auto withDefault = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "grab=0", VString(keymap));
    ASSERT_NE(withDefault, nullptr);
    EXPECT_EQ(withDefault->keymapSize(), int32_t(smallKeymap().size()));

    // An empty keymap element means the built-in keymap, not a return to the default file passed
    // as third argument.
    auto emptied = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "keymap=", VString(keymap));
    ASSERT_NE(emptied, nullptr);
    // Compares the address and not the contents, so a copy of the built-in table would not pass.
    EXPECT_EQ(emptied->keymap(), &VKeymap::builtinKeymap[0]);
}

namespace {

// The cases fail at two points: some paths cannot be opened at all, while the regular file and the
// fifo can be opened and are turned down because they do not answer as event devices. Both kinds
// must end in the same form of warning.
struct UnopenableCase {
    const char *name;
    const char *path;        // opened as given
    const char *systemText;  // strerror of the failure
};

class OpenFailureTest : public HandlerTest, public ::testing::WithParamInterface<UnopenableCase> {};

} // namespace

TEST_P(OpenFailureTest, UnopenableDeviceGivesNoHandler)
{
    // The node is added for every case, but only "no_device_behind" opens it; with no device to
    // answer, the open gives ENXIO, "No such device or address".
    testbed.addUnopenableNode("input/event5");
    // Here "@" stands for the temporary directory: "@" alone opens the directory itself, and
    // "@fifo" an entry in it. Paths without "@" pass through unchanged.
    const std::string path = substitute(GetParam().path, temp.file(""));
    const std::string name = GetParam().name;
    // Creates the object behind the path only for the cases that need one; for the others the path
    // must stay as it is, or the expected error would change.
    if (name == "regular_file")
        std::ofstream(path) << "not a device";
    if (name == "fifo") {
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }

    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(path), "grab=1", {});

    EXPECT_EQ(handler, nullptr);
    // Matters most for the regular file and the fifo, whose descriptor was already open when the
    // device was refused and has to be closed again.
    EXPECT_EQ(descriptorsOpenOn(path), 0);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message,
              "Cannot open keyboard input device '" + path + "': " + GetParam().systemText);
}

INSTANTIATE_TEST_SUITE_P(
    Unopenable, OpenFailureTest,
    ::testing::Values(UnopenableCase{"missing", "/dev/input/event9", "No such file or directory"},
                      UnopenableCase{"empty_path", "", "No such file or directory"},
                      UnopenableCase{"no_device_behind", "/dev/input/event5", "No such device or address"},
                      UnopenableCase{"regular_file", "@keyboard", "Inappropriate ioctl for device"},
                      UnopenableCase{"fifo", "@fifo", "Inappropriate ioctl for device"},
                      UnopenableCase{"directory", "@", "Is a directory"}),
    [](const auto &info) { return std::string(info.param.name); });

// The host's nodes that are no event devices: not_event_device_test.cpp.
TEST_F(HandlerTest, TtyLikeNodeIsRefusedAfterItsVersionQueryAndLeftUntouched)
{
    // A node that answers every ioctl with ENOTTY, as a serial port does.
    EmulatedDevice &tty = testbed.addDevice("input/event6", EmulatedDeviceDescription::notEvdev());
    LogCapture log;
    EXPECT_EQ(VEvdevKeyboardHandler::openKeyboard(VString(tty.path()), "grab=1", {}), nullptr);

    // The version query is what tells an event device from other nodes, so it must come first and
    // its failure must end the opening, even though grab=1 was asked for.
    EXPECT_EQ(tty.ioctlRequests(), std::vector<unsigned long>{EVIOCGVERSION}) << "no grab, no repeat, no LED query";
    // Counted in bytes and not in records, so that even a fragment sent to a foreign device would
    // be noticed.
    EXPECT_EQ(tty.writtenByteCount(), 0u);
    EXPECT_EQ(descriptorsOpenOn(tty.path()), 0);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message,
              "Cannot open keyboard input device '" + tty.path() + "': Inappropriate ioctl for device");
}

TEST_F(HandlerTest, EventDeviceWhoseLedQueryFailsIsOpenedAndItsLedsSwitchedOff)
{
    // The request number includes the buffer length, so the 2 must equal the size the handler asks
    // with; with another length the failure would not apply to its query.
    keyboard.failIoctl(EVIOCGLED(2), EIO);
    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "", {});

    ASSERT_NE(handler, nullptr);
    // Without an answer the three locks count as off, and the LEDs are written to match, so that
    // display and state agree. The order of the records is part of the check.
    const std::vector<EmulatedRecord> expected = {{EV_LED, LED_NUML, 0}, {EV_LED, LED_CAPSL, 0},
                                                  {EV_LED, LED_SCROLLL, 0}};
    EXPECT_EQ(keyboard.writtenRecords(), expected);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "evdevkeyboard: Failed to query led states");
}

// A node that may be read and not written, as one in a group with read access
// alone meets it: the thread checks file modes, and mode 0444 refuses writing.
TEST_F(HandlerTest, NodeThatCannotBeWrittenIsReadWithoutSettingItsLeds)
{
    using Lock = VKeyState::Lock;
    // Has to be in place before the opening: a privileged process may pass over file modes, and
    // mode 0444 would then refuse nothing.
    const ScopedFileAccessChecks checks;
    testbed.setNodeMode("input/event0", 0444);
    // A lit Caps LED makes the lock start as true, which a handler that merely assumed all locks
    // off could not show.
    keyboard.setLitLeds({LED_CAPSL});
    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), "", {});

    ASSERT_NE(handler, nullptr);
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "Cannot write to keyboard input device '" + keyboard.path() +
                                             "': Permission denied; reading it without setting its LEDs");
    EXPECT_TRUE(handler->keyState.locks[Lock::Caps]) << "the LED query needs no writing";
    EXPECT_FALSE(handler->setsLeds());
    keyboard.key(KEY_CAPSLOCK, 1);
    keyboard.key(KEY_CAPSLOCK, 0);
    // The lock still follows the key when its LED cannot be set; from here on the state says off
    // while the LED stays lit.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return !handler->keyState.locks[Lock::Caps]; }));
    EXPECT_TRUE(keyboard.writtenRecords().empty());
    EXPECT_FALSE(handler->openForLedWrites()) << "the node still refuses writing";

    // Restoring the mode changes nothing in the handler by itself; it gains LED access through the
    // openForLedWrites call that follows.
    testbed.setNodeMode("input/event0", 0644);
    EXPECT_TRUE(handler->openForLedWrites());
    EXPECT_TRUE(handler->setsLeds());
    // A successful call writes all three LEDs from the current locks. Caps Lock was switched off
    // meanwhile, so its record is 0 and puts out the LED that was lit since the start.
    const std::vector<EmulatedRecord> asTheLocksStand = {{EV_LED, LED_NUML, 0},
                                                         {EV_LED, LED_CAPSL, 0},
                                                         {EV_LED, LED_SCROLLL, 0}};
    EXPECT_EQ(keyboard.writtenRecords(), asTheLocksStand);
    EXPECT_FALSE(keyboard.isLit(LED_CAPSL));
    keyboard.key(KEY_CAPSLOCK, 1);
    // Four records in all: the three written by openForLedWrites and one for this key press.
    ASSERT_TRUE(keyboard.waitForWrittenRecords(4));
    EXPECT_TRUE(keyboard.isLit(LED_CAPSL));
    // Still the warning from the opening: neither the refused retry nor the successful one adds
    // another.
    EXPECT_EQ(log.warnings().size(), 1u);

    handler.reset();
    EXPECT_EQ(descriptorsOpenOn(keyboard.path()), 0) << "both descriptors are closed";
}

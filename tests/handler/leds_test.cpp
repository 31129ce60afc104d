// Lock flags read from the LEDs, and LED events written to the device.

#include <linux/input.h>
#include <sys/time.h>

#include <ostream>

#include "handler_fixture.h"

// Holds the handler's lock flags and the keyboard's lock LEDs to each other in both directions.
// Lit LEDs become flags when a handler is constructed and whenever a keymap is installed; going
// out, LED changes are written to the device as EV_LED records. The table-driven LED cases and the
// failed query cover the way in, the switchLed test covers the way out, and the reinstall cases go
// the whole round from a key press to the LED and back into the flags. Construction already
// queries the LEDs, so lit LEDs, forced ioctl failures and the log capture have to be in place
// before makeHandler().
void PrintTo(const VKeyState::Locks &locks, std::ostream *out)
{
    *out << "{caps " << locks[VKeyState::Lock::Caps] << ", num " << locks[VKeyState::Lock::Num] << ", scroll "
         << locks[VKeyState::Lock::Scroll] << "}";
}

namespace {

using Lock = VKeyState::Lock;

struct LitLedsCase {
    const char *name;
    std::vector<uint16_t> lit;
    VKeyState::Locks locks;  // those on
    // Logged text, with the space before the first comma; it lists num, caps, scroll, not the
    // caps, num, scroll of PrintTo.
    const char *debugLine;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const LitLedsCase &c, std::ostream *out)
{
    *out << c.name;
}

// The last case lights only LEDs that belong to no lock, so a handler that took any lit LED for a
// lock would fail there.
const LitLedsCase litLedsCases[] = {
    {"none", {}, {}, "numlock=0 , capslock=0, scrolllock=0"},
    {"caps_and_scroll", {LED_CAPSL, LED_SCROLLL}, {Lock::Caps, Lock::Scroll}, "numlock=0 , capslock=1, scrolllock=1"},
    {"num", {LED_NUML}, {Lock::Num}, "numlock=1 , capslock=0, scrolllock=0"},
    {"all_three", {LED_NUML, LED_CAPSL, LED_SCROLLL}, {Lock::Caps, Lock::Num, Lock::Scroll},
     "numlock=1 , capslock=1, scrolllock=1"},
    {"other_leds_only", {LED_COMPOSE, LED_KANA}, {}, "numlock=0 , capslock=0, scrolllock=0"},
};

class LitLedsTest : public HandlerTest, public ::testing::WithParamInterface<LitLedsCase> {};

} // namespace

TEST_P(LitLedsTest, LocksFollowTheLitLeds)
{
    keyboard.setLitLeds(GetParam().lit);
    LogCapture log("vesk.nyx.input.debug=true");
    auto handler = makeHandler();

    EXPECT_EQ(handler->keyState.locks, GetParam().locks);
    EXPECT_EQ(log.count(GetParam().debugLine), 1);
    EXPECT_TRUE(keyboard.writtenRecords().empty()) << "a successful query writes no LED";
}

INSTANTIATE_TEST_SUITE_P(Leds, LitLedsTest, ::testing::ValuesIn(litLedsCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(HandlerTest, FailedLedQuerySwitchesEveryLockLedOff)
{
    // The buffer length 2 is encoded in the request number, so the failure is set for exactly this
    // query and a query of another length would be a different request.
    keyboard.failIoctl(EVIOCGLED(2), EIO);
    keyboard.setLitLeds({LED_CAPSL});
    LogCapture log;
    auto handler = makeHandler();

    // Records compare in order: num, caps, scroll, each with value 0.
    const std::vector<EmulatedRecord> expected = {{EV_LED, LED_NUML, 0}, {EV_LED, LED_CAPSL, 0},
                                                  {EV_LED, LED_SCROLLL, 0}};
    EXPECT_EQ(keyboard.writtenRecords(), expected);
    EXPECT_EQ(keyboard.writtenByteCount(), 3 * sizeof(input_event));
    EXPECT_FALSE(keyboard.isLit(LED_CAPSL)) << "the LED lit before goes dark with the lock";
    EXPECT_EQ(handler->keyState.locks, VKeyState::Locks{}) << "every lock off";
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_EQ(log.warnings()[0].message, "evdevkeyboard: Failed to query led states");
}

TEST_F(HandlerTest, SwitchLedWritesOneTimedRecord)
{
    auto handler = makeHandler();
    LogCapture log("vesk.nyx.input.debug=true");
    // These two times bracket only the first call; the second switchLed runs after the closing
    // time and its timestamp is not checked.
    timeval before{}, after{};
    ::gettimeofday(&before, nullptr);
    handler->switchLed(LED_CAPSL, true);
    ::gettimeofday(&after, nullptr);
    handler->switchLed(LED_SCROLLL, false);

    const std::vector<EmulatedRecord> records = keyboard.writtenRecords();
    // Fatal on a mismatch, because records[0] and records[1] are indexed next.
    ASSERT_EQ(keyboard.writtenByteCount(), 2 * sizeof(input_event)) << "no EV_SYN follows";
    EXPECT_EQ(records[0], (EmulatedRecord{EV_LED, LED_CAPSL, 1}));
    EXPECT_EQ(records[1], (EmulatedRecord{EV_LED, LED_SCROLLL, 0}));
    // Widening to 64 bits comes before the multiplication, so present-day seconds times a million
    // cannot overflow; 2 s and 5 us give 2000005. The bounds are inclusive since all three times
    // may fall in the same microsecond.
    const auto micros = [](const timeval &t) { return int64_t(t.tv_sec) * 1000000 + t.tv_usec; };
    EXPECT_GE(micros(records[0].time), micros(before));
    EXPECT_LE(micros(records[0].time), micros(after));

    const std::vector<std::string> expected = {"switchLed 1 true", "switchLed 2 false"};
    EXPECT_EQ(log.messages(), expected);
}

namespace {

// Ways the handler comes to read its lock state from the LEDs again.
enum class Reinstall { BuiltinKeymap, KeymapFile, NewHandler };

struct ReinstallCase {
    const char *name;
    Reinstall how;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const ReinstallCase &c, std::ostream *out)
{
    *out << c.name;
}

class LockAfterReinstallTest : public HandlerTest, public ::testing::WithParamInterface<ReinstallCase> {};

} // namespace

// The device keeps the LED that the handler's own record switched on, so a
// keymap installed later (or a handler opened later) starts with Caps Lock on.
TEST_P(LockAfterReinstallTest, CapsLockComesBackFromItsLed)
{
    RecordingReceiver receiver;
    auto handler = makeHandler();
    keyboard.key(KEY_CAPSLOCK, 1);
    keyboard.key(KEY_CAPSLOCK, 0);
    // Waits for both the press and the release, so the third event further down can only be the A
    // press.
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= 2; }));
    ASSERT_TRUE(keyboard.isLit(LED_CAPSL));

    // Has to happen before the log capture starts: the old handler's destruction logs the lock
    // line too, and the count of 1 below would become 2.
    if (GetParam().how == Reinstall::NewHandler)
        handler.reset();  // its destruction reads the LEDs as well
    LogCapture log("vesk.nyx.input.debug=true");
    switch (GetParam().how) {
    case Reinstall::BuiltinKeymap: handler->restoreBuiltinKeymap(); break;
    case Reinstall::KeymapFile:
        ASSERT_TRUE(handler->loadKeymapFile(VString(writeKeymap("small.vmap", smallKeymap(), {}))));
        break;
    // The old handler is already gone, so this assignment destroys nothing and the new one is the
    // only reader of the LEDs while the log is captured.
    case Reinstall::NewHandler: handler = makeHandler(); break;
    }

    EXPECT_TRUE(handler->keyState.locks[Lock::Caps]);
    EXPECT_EQ(log.count("numlock=0 , capslock=1, scrolllock=0"), 1);
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return receiver.keyEvents().size() >= 3; }));
    EXPECT_EQ(receiver.keyEvents().back().text, VString("A")) << "letters stay capitals";
}

INSTANTIATE_TEST_SUITE_P(Leds, LockAfterReinstallTest,
                         ::testing::Values(ReinstallCase{"builtin_keymap", Reinstall::BuiltinKeymap},
                                           ReinstallCase{"keymap_file", Reinstall::KeymapFile},
                                           ReinstallCase{"new_handler", Reinstall::NewHandler}),
                         [](const auto &info) { return std::string(info.param.name); });

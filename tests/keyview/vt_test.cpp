// keyview with "vt" on an emulated VT: the switches away and back shown
// among the events (as JSON and for people), nothing typed on the other VT
// shown; and --restore-vt, which gives back a VT that a killed program left
// behind.

#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "emulated_devices.h"
#include "emulated_vt.h"
#include "json_lines.h"
#include "keyview_process.h"
#include "one_keyboard_fixture.h"
#include "plugin_test_support.h"
#include "scoped_environment.h"

namespace {

// Each test runs keyview as a child process on an emulated keyboard and checks what it prints and
// what state it leaves the emulated VT in. The switching tests first read keyview's opening line,
// then tell the VT which process to signal, and only then switch away and back. Ending the child
// with SIGTERM gives it the chance to hand the VT back. The last test leaves out that step, so
// that a separate --restore-vt run has something to repair.
class KeyviewVt : public KeyviewOnOneKeyboard<> {
protected:
    // The base class part, testbed included, is built before this member and destroyed after it.
    EmulatedVt vt{testbed, "tty1"};
};

TEST_F(KeyviewVt, JsonShowsTheSwitchesAndNothingTypedMeanwhile)
{
    KeyviewProcess keyview({"--json", "-plugin", "evdevkeyboard:/dev/input/event0:vt=/dev/tty1"});
    ASSERT_TRUE(keyview.started());
    // Reading this line first means the device is attached, so the K_OFF check below does not race
    // with keyview's start.
    ASSERT_EQ(keyview.readLine(), R"({"event":"deviceCount","type":2,"count":1})") << keyview.standardError();
    vt.sendSignalsTo(keyview.pid());
    EXPECT_EQ(vt.keyboardMode(), K_OFF);

    // Shift stays down across the switch, so the release seen next comes from leaving the VT and
    // not from the keyboard.
    keyboard.key(KEY_LEFTSHIFT, 1);
    ASSERT_TRUE(nextLineOf(keyview, {R"({"event":"key","type":6)"})) << keyview.standardError();
    vt.switchTo(2);
    // Both prefixes are asked for so that a "vt" line coming before the release is returned and
    // fails the comparison, instead of being passed over.
    std::optional<std::string> released = nextLineOf(keyview, {R"({"event":"key")", R"({"event":"vt")"});
    ASSERT_TRUE(released);
    // The time differs from run to run, so it has to come out before the line can be compared
    // whole.
    EXPECT_TRUE(takeTime(*released)) << *released;
    // Key 16777248 is 0x01000020 (Shift), modifiers 33554432 is 0x02000000, and scan code 50 is
    // the kernel's code 42 plus 8.
    EXPECT_EQ(*released,
              R"({"event":"key","type":7,"key":16777248,"modifiers":33554432,"nativeScanCode":50,)"
              R"("nativeVirtualKey":0,"nativeModifiers":33554432,"text":"","autorepeat":false,"count":1,)"
              R"("code":42,"name":"KEY_LEFTSHIFT"})");
    EXPECT_EQ(keyview.readLine(), R"({"event":"vt","active":false,"vt":1})");
    // Typed on VT 2, in one write that one read takes.
    const int reads = keyboard.readCount();
    keyboard.writeRecords({makeInputEvent(EV_KEY, KEY_LEFTSHIFT, 0), makeInputEvent(EV_SYN, SYN_REPORT, 0),
                           makeInputEvent(EV_KEY, KEY_X, 1), makeInputEvent(EV_SYN, SYN_REPORT, 0),
                           makeInputEvent(EV_KEY, KEY_X, 0), makeInputEvent(EV_SYN, SYN_REPORT, 0)});
    // Without this wait keyview might read the records only after VT 1 is active again, and would
    // then rightly show them.
    ASSERT_TRUE(keyboard.waitForReads(reads + 1));
    vt.switchTo(1);
    EXPECT_EQ(nextLineOf(keyview, {R"({"event":"key")", R"({"event":"vt")"}), R"({"event":"vt","active":true,"vt":1})")
        << "nothing typed on VT 2";
    keyboard.key(KEY_Y, 1);
    const std::optional<std::string> typed = nextLineOf(keyview, {R"({"event":"key")"});
    ASSERT_TRUE(typed);
    // A lower-case "y" also proves that Shift, released on the other VT, is not still taken as
    // held.
    EXPECT_NE(typed->find(R"("text":"y")"), std::string::npos) << *typed;

    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
    EXPECT_EQ(vt.keyboardMode(), K_UNICODE);
    EXPECT_EQ(vt.vtMode(), VT_AUTO);
    EXPECT_EQ(keyview.standardError().find("VT 1"), std::string::npos) << "the console's lines stay unshown:\n"
                                                                       << keyview.standardError();
}

TEST_F(KeyviewVt, PeopleSeeALineForEachSwitch)
{
    KeyviewProcess keyview({"-plugin", "evdevkeyboard:/dev/input/event0:vt=/dev/tty1"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends") << keyview.standardError();
    vt.sendSignalsTo(keyview.pid());
    vt.switchTo(2);
    EXPECT_EQ(nextLineOf(keyview, {"VT "}), "VT 1 released");
    vt.switchTo(1);
    EXPECT_EQ(nextLineOf(keyview, {"VT "}), "VT 1 acquired");
    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0) << keyview.standardError();
}

TEST_F(KeyviewVt, ANodeThatIsNoVtIsWarnedAboutAndTypingGoesOn)
{
    KeyviewProcess keyview({"--json", "-plugin", "evdevkeyboard:/dev/input/event0:vt=/dev/null"});
    ASSERT_TRUE(keyview.started());
    ASSERT_EQ(keyview.readLine(), R"({"event":"deviceCount","type":2,"count":1})") << keyview.standardError();
    keyboard.key(KEY_A, 1);
    ASSERT_TRUE(nextLineOf(keyview, {R"({"event":"key")"}));
    keyview.signal(SIGTERM);
    EXPECT_EQ(keyview.wait(), 0);
    // The whole of standard error is compared, so a second warning would fail as well.
    EXPECT_EQ(keyview.standardError(), "evdevkeyboard: not taking a VT: /dev/null is not a VT\n");
}

TEST_F(KeyviewVt, RestoreVtGivesBackAVtLeftWithItsKeyboardOff)
{
    EmulatedVtDescription left;
    left.number = 2;
    left.minor = 2;
    // The VT has its keyboard off before any keyview touches it, which is where "was K_OFF" below
    // comes from.
    left.keyboardMode = K_OFF;
    EmulatedVt killedOn(testbed, "tty2", left);
    {
        // As a program killed with SIGKILL leaves it: VT_PROCESS for a process that is gone.
        KeyviewProcess taker({"--json", "-plugin", "evdevkeyboard:/dev/input/event0:vt=/dev/tty2"});
        ASSERT_EQ(taker.readLine(), R"({"event":"deviceCount","type":2,"count":1})") << taker.standardError();
        // This is the state that the restoring run must report as "was under process control";
        // taker then goes away at the brace without a SIGTERM.
        ASSERT_EQ(killedOn.vtMode(), VT_PROCESS);
    }
    KeyviewProcess restore({"--restore-vt", "/dev/tty2"});
    EXPECT_EQ(restore.readAllLines(),
              std::vector<std::string>{
                  "keyview: /dev/tty2: keyboard mode K_UNICODE (was K_OFF), switching automatic (was under process "
                  "control)"});
    EXPECT_EQ(restore.wait(), 0) << restore.standardError();
    EXPECT_EQ(killedOn.keyboardMode(), K_UNICODE);
    EXPECT_EQ(killedOn.vtMode(), VT_AUTO);

    // A second run finds nothing to change, so its line has no "(was ...)" parts and it still
    // exits with 0.
    KeyviewProcess again({"--restore-vt", "/dev/tty2"});
    EXPECT_EQ(again.readAllLines(), std::vector<std::string>{"keyview: /dev/tty2: keyboard mode K_UNICODE, switching "
                                                             "automatic"});
    EXPECT_EQ(again.wait(), 0);

    KeyviewProcess notVt({"--restore-vt", "/dev/null"});
    EXPECT_EQ(notVt.wait(), 1);
    EXPECT_EQ(notVt.standardError(), "keyview: /dev/null is not a VT\n");
}

} // namespace

// The keyboard manager with "vt" on an emulated VT: one VT for all its
// keyboards, those attached while the VT is away included; their console
// switch combinations switching it; nothing posted while another VT is on
// screen; the VT given back when the manager goes. And the same combinations
// without "vt", which switch nothing.

#include <gtest/gtest.h>

#include <linux/input.h>
#include <linux/kd.h>
#include <linux/vt.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "emulated_devices.h"
#include "emulated_vt.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "vcoreapplication.h"
#include "vevdevkeyboardmanager.h"
#include "vnamespace.h"
#include "vvtconsole.h"

namespace {

// A posted key event as {type, key code}.
using Posted = std::pair<int, int>;
// Follows managers with two emulated keyboards and an emulated tty1 while that VT is left and
// entered again. Tests type on the devices, change the VT by vt.switchTo() or by a key
// combination, and read the outcome from posted() as pairs of type and key code. After a return to
// VT 1 they wait for console()->isActive() before typing, since keys read while the VT is away are
// not posted.
constexpr int Press = VEventType::KeyPress;
constexpr int Release = VEventType::KeyRelease;

const VString e0("/dev/input/event0"), e1("/dev/input/event1");

class ManagerVt : public ::testing::Test {
protected:
    ManagerVt() : keyboard0(testbed.addDevice("input/event0")), keyboard1(testbed.addDevice("input/event1")) {}

    // The key events posted since the last call, once the devices are read.
    std::vector<Posted> posted()
    {
        // A fixed stretch of event processing, because there is no condition to wait for when the
        // expected result is that nothing is posted.
        VCoreApplication::processEventsFor(50);
        RecordingReceiver::flush();
        std::vector<Posted> events;
        for (const VKeyEventRecord &event : receiver.keyEvents())
            events.emplace_back(event.type, event.key);
        receiver.clear();
        return events;
    }

    bool waitFor(const std::function<bool()> &done) { return EmulatedDevice::waitFor(done); }

    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    // Declared before the two references and the VT, which are initialized from it in the order of
    // declaration.
    EmulatedTestbed testbed;
    EmulatedDevice &keyboard0;
    EmulatedDevice &keyboard1;
    EmulatedVt vt{testbed, "tty1"};
    RecordingReceiver receiver;
    LogCapture log;
};

TEST_F(ManagerVt, EveryKeyboardLetsGoWhileAnotherVtIsOnScreen)
{
    const auto manager =
        std::make_unique<VEvdevKeyboardManager>(VString("/dev/input/event0:/dev/input/event1:vt=/dev/tty1"));
    ASSERT_NE(manager->console(), nullptr);
    // In K_OFF the kernel's console ignores the keyboard, so what is typed does not also reach the
    // terminal.
    EXPECT_EQ(vt.keyboardMode(), K_OFF);
    keyboard0.key(KEY_LEFTSHIFT, 1);
    keyboard1.key(KEY_A, 1);
    // Shift stays down on one keyboard and A on the other, so each has one key to let go when the
    // VT is left.
    EXPECT_EQ(posted().size(), 2u);

    vt.switchTo(2);  // chvt 2
    ASSERT_TRUE(waitFor([&] { return vt.activeVt() == 2; }));
    std::vector<Posted> releases = posted();
    // The order in which the two keyboards let go is not part of the check. Sorting puts 'A'
    // before Key_Shift, whose code is larger.
    std::sort(releases.begin(), releases.end());
    EXPECT_EQ(releases, (std::vector<Posted>{{Release, 'A'}, {Release, Vt::Key_Shift}}));

    // These keys were already released towards the framework when the VT was left, so their real
    // releases must not be posted again.
    keyboard0.key(KEY_LEFTSHIFT, 0);
    keyboard1.key(KEY_A, 0);
    keyboard1.key(KEY_B, 1);
    keyboard1.key(KEY_B, 0);
    EXPECT_EQ(posted(), std::vector<Posted>{}) << "typed on VT 2";

    vt.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return manager->console()->isActive(); }));
    keyboard0.key(KEY_C, 1);
    keyboard1.key(KEY_D, 1);
    EXPECT_EQ(posted(), (std::vector<Posted>{{Press, 'C'}, {Press, 'D'}}));
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(ManagerVt, TheConsoleSwitchCombinationsSwitchTheVt)
{
    const auto manager = std::make_unique<VEvdevKeyboardManager>(VString("/dev/input/event0:vt=/dev/tty1"));
    ASSERT_NE(manager->console(), nullptr);
    struct Row {
        uint16_t key;
        int vt;  // where it goes; the emulated VTs in use are 1, 2 and 3
    };
    // Every row starts on VT 1. F2 and F3 name their VT, Left from 1 wraps round to 3, the highest
    // in use, and Right goes to 2.
    for (const Row row : {Row{KEY_F2, 2}, Row{KEY_F3, 3}, Row{KEY_LEFT, 3}, Row{KEY_RIGHT, 2}}) {
        keyboard0.key(KEY_LEFTCTRL, 1);
        keyboard0.key(KEY_LEFTALT, 1);
        keyboard0.key(row.key, 1);
        ASSERT_TRUE(waitFor([&] { return vt.activeVt() == row.vt; })) << "key " << row.key;
        EXPECT_EQ(vt.activations().back(), row.vt);
        // The held modifiers are released (the combination's key too, whose press was not posted).
        std::vector<Posted> events = posted();
        // Guards the iterator arithmetic below. The presses of Ctrl and Alt come first; the last
        // three events are the releases of Ctrl, Alt and the combination's key, of which the final
        // one is left out of the comparison.
        ASSERT_GE(events.size(), 4u);
        EXPECT_EQ(std::vector<Posted>(events.end() - 3, events.end() - 1),
                  (std::vector<Posted>{{Release, Vt::Key_Control}, {Release, Vt::Key_Alt}}))
            << "key " << row.key;
        // The casts give the list a single element type, which the braced initializer needs for
        // its deduction.
        for (const uint16_t code : {row.key, uint16_t(KEY_LEFTALT), uint16_t(KEY_LEFTCTRL)})
            keyboard0.key(code, 0);
        EXPECT_EQ(posted(), std::vector<Posted>{}) << "the keys let go on the other VT";
        vt.switchTo(1);
        ASSERT_TRUE(waitFor([&] { return manager->console()->isActive(); }));
    }
    keyboard0.key(KEY_LEFTCTRL, 1);
    keyboard0.key(KEY_LEFTALT, 1);
    keyboard0.key(KEY_F1, 1);  // this VT
    // Called for its event processing, so that the combination has been handled before the checks;
    // the events themselves are dropped.
    posted();
    // Four rows made four activations. The combination for the VT already on screen adds none, and
    // neither did the vt.switchTo() calls.
    EXPECT_EQ(vt.activations().size(), 4u);
    EXPECT_TRUE(manager->console()->isActive());
}

TEST_F(ManagerVt, AKeyboardAttachedWhileTheVtIsAwayPostsNothingUntilItIsBack)
{
    const auto manager = std::make_unique<VEvdevKeyboardManager>(VString("/dev/input/event0:vt=/dev/tty1"));
    vt.switchTo(2);
    ASSERT_TRUE(waitFor([&] { return vt.activeVt() == 2; }));
    manager->attachKeyboard(e1);
    keyboard1.key(KEY_A, 1);
    // A goes down and up while the VT is away, so B is the first event that may show after the
    // return.
    keyboard1.key(KEY_A, 0);
    EXPECT_EQ(posted(), std::vector<Posted>{});
    vt.switchTo(1);
    ASSERT_TRUE(waitFor([&] { return manager->console()->isActive(); }));
    keyboard1.key(KEY_B, 1);
    EXPECT_EQ(posted(), (std::vector<Posted>{{Press, 'B'}}));
}

TEST_F(ManagerVt, TheVtIsGivenBackWhenTheManagerGoes)
{
    // The second string names no device, so event0 has to be found by discovery.
    for (const char *parameters : {"/dev/input/event0:vt=/dev/tty1", "vt=/dev/tty1"}) {
        {
            const VEvdevKeyboardManager manager{VString(parameters)};
            EXPECT_NE(manager.keyboard(e0), nullptr) << parameters << ": with or without device paths";
            EXPECT_EQ(vt.keyboardMode(), K_OFF) << parameters;
            EXPECT_EQ(vt.vtMode(), VT_PROCESS) << parameters;
        }
        // Read after the inner block has destroyed the manager. A VT left in K_OFF would stay deaf
        // to the keyboard once the program has ended.
        EXPECT_EQ(vt.keyboardMode(), K_UNICODE) << parameters;
        EXPECT_EQ(vt.vtMode(), VT_AUTO) << parameters;
    }
}

TEST_F(ManagerVt, WithoutAVtTheCombinationsSwitchNothing)
{
    struct Row {
        const char *parameters;
        int warnings;
    };
    // /dev/null is no VT: that row costs one warning, and the manager goes on without a console.
    for (const Row row : {Row{"/dev/input/event0", 0}, Row{"/dev/input/event0:vt=/dev/null", 1}}) {
        log.clear();
        const auto manager = std::make_unique<VEvdevKeyboardManager>(VString(row.parameters));
        EXPECT_EQ(manager->console(), nullptr) << row.parameters;
        EXPECT_EQ(log.warnings().size(), size_t(row.warnings)) << row.parameters;
        keyboard0.key(KEY_LEFTCTRL, 1);
        keyboard0.key(KEY_LEFTALT, 1);
        keyboard0.key(KEY_F2, 1);
        keyboard0.key(KEY_F2, 0);
        keyboard0.key(KEY_A, 1);
        const std::vector<Posted> events = posted();
        // Only the last event is compared, as the modifiers and F2 before it may be posted like
        // ordinary keys.
        EXPECT_EQ(events.back(), (Posted{Press, 'A'})) << row.parameters << ": typing goes on";
        // Lets the keys go, so the next row's manager starts with none held down.
        for (const uint16_t code : {KEY_A, KEY_LEFTALT, KEY_LEFTCTRL})
            keyboard0.key(code, 0);
        posted();
        EXPECT_EQ(vt.activations(), std::vector<int>{}) << row.parameters;
        EXPECT_EQ(vt.keyboardMode(), K_UNICODE) << row.parameters;
    }
}

} // namespace

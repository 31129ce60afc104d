// A keymap file with layout groups on a keyboard: the first group at every
// installation, each switch told by a debug line, and the group LED lit while
// a group other than the first is active (and left to the group by the locks).

#include <linux/input.h>

#include <string>

#include "file_access_checks.h"
#include "handler_fixture.h"
#include "vcoreapplication.h"
#include "vkeymapfile.h"
#include "vnamespace.h"

namespace {

using namespace VKeymap;
using Lock = VKeyState::Lock;

// us and ru on KEY_A; Left Alt then Left Shift switches (the Shift key is a
// switch under Alt); Caps Lock.
std::vector<KeymapEntry> groupRecords(char16_t letter)
{
    return {
        {KEY_A, letter, letter, 0, Letter, 0},
        {KEY_LEFTALT, NoCharacter, Vt::Key_Alt, 0, Modifier, ModAltBit},
        {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0, uint8_t(Modifier | GroupSwitch), ModShiftBit},
        {KEY_LEFTSHIFT, NoCharacter, Vt::Key_unknown, ModAltBit, GroupSwitch, GroupSwitchValue::LockNext | 1},
        {KEY_CAPSLOCK, NoCharacter, Vt::Key_CapsLock, 0, 0, 0},
    };
}

class GroupsHandlerTest : public HandlerTest {
protected:
    std::string writeGroups(int32_t led)
    {
        std::vector<KeymapEntry> records = groupRecords(u'a');
        const std::vector<KeymapEntry> ru = groupRecords(u'ф');
        records.insert(records.end(), ru.begin(), ru.end());
        const std::string path = temp.file("us,ru.vmap");
        EXPECT_TRUE(writeGroupedKeymapFile(VString(path), records.data(), uint32_t(records.size()), nullptr, 0,
                                           {{"us", uint32_t(ru.size())}, {"ru", uint32_t(ru.size())}}, led));
        return path;
    }

    void press(uint16_t code) { keyboard.key(code, 1); }
    void release(uint16_t code) { keyboard.key(code, 0); }
    void switchGroup()
    {
        press(KEY_LEFTALT);
        press(KEY_LEFTSHIFT);
        release(KEY_LEFTSHIFT);
        release(KEY_LEFTALT);
    }
    void settle() { VCoreApplication::processEventsFor(50); }

    // The text of the key presses posted since the last call.
    std::string typed()
    {
        RecordingReceiver::flush();
        std::string text;
        for (const VKeyEventRecord &event : receiver.keyEvents())
            if (event.type == VEventType::KeyPress)
                text += event.text.toUtf8();
        receiver.clear();
        return text;
    }

    RecordingReceiver receiver;
};

TEST_F(GroupsHandlerTest, SwitchesAreToldAndTheGroupLedFollowsThem)
{
    const std::string path = writeGroups(LED_SCROLLL);
    auto handler = makeHandler(VString(path));
    EXPECT_EQ(handler->groupCount(), 2);
    EXPECT_EQ(handler->activeGroup(), 0);
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_SCROLLL, 0}}))
        << "the group LED shows the first group";
    keyboard.clearWritten();

    LogCapture log("vesk.nyx.input.debug=true");
    press(KEY_A);
    switchGroup();
    press(KEY_A);
    settle();
    EXPECT_EQ(typed(), "aф");
    EXPECT_EQ(log.count("Layout group now 1 \"ru\""), 1) << ::testing::PrintToString(log.messages());
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_SCROLLL, 1}}));
    EXPECT_TRUE(keyboard.isLit(LED_SCROLLL));

    keyboard.clearWritten();
    switchGroup();
    press(KEY_A);
    settle();
    EXPECT_EQ(typed(), "a");
    EXPECT_EQ(log.count("Layout group now 0 \"us\""), 1) << ::testing::PrintToString(log.messages());
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_SCROLLL, 0}}));
}

// Where every LED is written anew, at the return to the VT and once a node
// read alone can be written, the group LED shows the group, not Scroll Lock.
TEST_F(GroupsHandlerTest, TheGroupLedShowsTheGroupAtTheReturnToTheVt)
{
    const std::string path = writeGroups(LED_SCROLLL);
    auto handler = makeHandler(VString(path));
    switchGroup();
    settle();
    ASSERT_EQ(handler->activeGroup(), 1);
    handler->leaveConsole();
    keyboard.setLitLeds({});  // as the other VT's console left them

    handler->returnToConsole();
    EXPECT_TRUE(keyboard.isLit(LED_SCROLLL));
    EXPECT_FALSE(handler->keyState.locks[Lock::Scroll]);
}

TEST_F(GroupsHandlerTest, TheGroupLedShowsTheGroupOnceTheNodeCanBeWritten)
{
    const std::string path = writeGroups(LED_SCROLLL);
    const ScopedFileAccessChecks checks;
    testbed.setNodeMode("input/event0", 0444);
    LogCapture log;
    auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString("keymap=" + path), {});
    ASSERT_NE(handler, nullptr);
    ASSERT_FALSE(handler->setsLeds());
    switchGroup();
    ASSERT_TRUE(EmulatedDevice::waitFor([&] { return handler->activeGroup() == 1; }));
    ASSERT_FALSE(keyboard.isLit(LED_SCROLLL));

    testbed.setNodeMode("input/event0", 0644);
    ASSERT_TRUE(handler->openForLedWrites());
    EXPECT_TRUE(keyboard.isLit(LED_SCROLLL));
}

TEST_F(GroupsHandlerTest, TheLedOfTheGroupShowsNoLock)
{
    const std::string path = writeGroups(LED_CAPSL);
    auto handler = makeHandler(VString(path));
    keyboard.clearWritten();
    press(KEY_CAPSLOCK);
    release(KEY_CAPSLOCK);
    settle();
    EXPECT_TRUE(handler->keyState.locks[Lock::Caps]) << "Caps Lock is on all the same";
    EXPECT_TRUE(keyboard.writtenRecords().empty()) << "the Caps Lock LED shows the group";
    switchGroup();
    settle();
    EXPECT_EQ(keyboard.writtenRecords(), (std::vector<EmulatedRecord>{{EV_LED, LED_CAPSL, 1}}));
}

TEST_F(GroupsHandlerTest, EveryInstallationStartsInTheFirstGroup)
{
    const std::string path = writeGroups(LED_SCROLLL);
    auto handler = makeHandler(VString(path));
    switchGroup();
    settle();
    ASSERT_EQ(handler->activeGroup(), 1);
    ASSERT_TRUE(keyboard.isLit(LED_SCROLLL));

    // The same file again: the first group, its LED dark, and Scroll Lock not
    // taken from an LED that showed the group.
    keyboard.clearWritten();
    ASSERT_TRUE(handler->loadKeymapFile(VString(path)));
    EXPECT_EQ(handler->activeGroup(), 0);
    EXPECT_FALSE(handler->keyState.locks[Lock::Scroll]);
    EXPECT_FALSE(keyboard.isLit(LED_SCROLLL));
    press(KEY_A);
    settle();
    EXPECT_EQ(typed(), "a");

    switchGroup();
    settle();
    ASSERT_TRUE(keyboard.isLit(LED_SCROLLL));
    handler->restoreBuiltinKeymap();
    EXPECT_EQ(handler->groupCount(), 1);
    EXPECT_FALSE(handler->keyState.locks[Lock::Scroll]);
    EXPECT_FALSE(keyboard.isLit(LED_SCROLLL));
}

TEST_F(GroupsHandlerTest, WithoutAGroupLedNoLedIsWritten)
{
    const std::string path = writeGroups(-1);
    auto handler = makeHandler(VString(path));
    keyboard.clearWritten();
    LogCapture log("vesk.nyx.input.debug=true");
    switchGroup();
    press(KEY_A);
    settle();
    EXPECT_EQ(typed(), "ф");
    EXPECT_EQ(log.count("Layout group now 1 \"ru\""), 1);
    EXPECT_TRUE(keyboard.writtenRecords().empty());
}

} // namespace

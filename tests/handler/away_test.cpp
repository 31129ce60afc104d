// A keyboard whose VT is switched away from and back to: every key held is
// released at the switch, nothing typed meanwhile is posted although the
// device is read, keys still held at the return stay unposted until pressed
// again, the LEDs show the locks again, and a grab is let go while away. And
// the console switch combinations, handed on for the VT's owner.

#include <linux/input.h>

#include <string>
#include <utility>
#include <vector>

#include "handler_fixture.h"
#include "vcoreapplication.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vnamespace.h"

namespace {

// A posted key event as {type, key code}: {6, 'A'} a press of A.
using Posted = std::pair<int, int>;

constexpr int Press = VEventType::KeyPress;
constexpr int Release = VEventType::KeyRelease;

class AwayTest : public HandlerTest {
protected:
    // Runs the loop until the device has nothing left to read and the handler
    // has posted it, then hands over what is queued.
    void settle()
    {
        VCoreApplication::processEventsFor(50);
        RecordingReceiver::flush();
    }

    // The key events posted since the last call.
    std::vector<Posted> posted()
    {
        settle();
        std::vector<Posted> events;
        for (const VKeyEventRecord &event : receiver.keyEvents())
            events.emplace_back(event.type, event.key);
        receiver.clear();
        return events;
    }

    RecordingReceiver receiver;
};

TEST_F(AwayTest, EveryKeyHeldIsReleasedAndNothingIsPostedWhileAway)
{
    const auto handler = makeHandler();
    keyboard.key(KEY_LEFTSHIFT, 1);
    keyboard.key(KEY_A, 1);
    EXPECT_EQ(posted(), (std::vector<Posted>{{Press, Vt::Key_Shift}, {Press, 'A'}}));

    handler->leaveConsole();
    EXPECT_TRUE(handler->isAway());
    EXPECT_EQ(posted(), (std::vector<Posted>{{Release, 'A'}, {Release, Vt::Key_Shift}}));
    EXPECT_TRUE(handler->keysDown().isEmpty());
    EXPECT_EQ(VGuiApplicationPrivate::inputDeviceManager()->keyboardModifiers(), 0u);

    const int readsBefore = keyboard.readCount();
    keyboard.key(KEY_A, 0);
    keyboard.key(KEY_B, 1);
    keyboard.key(KEY_B, 2);
    keyboard.key(KEY_B, 0);
    keyboard.key(KEY_C, 1);
    EXPECT_EQ(posted(), std::vector<Posted>{}) << "keys typed on the other VT";
    EXPECT_GT(keyboard.readCount(), readsBefore) << "the device is read on while away";
}

TEST_F(AwayTest, KeysHeldAtTheReturnStayUnpostedUntilPressedAgain)
{
    const auto handler = makeHandler();
    handler->leaveConsole();
    // The switch back typed on the other VT: Ctrl and Alt held, F1 pressed and let go.
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    keyboard.key(KEY_F1, 1);
    keyboard.key(KEY_F1, 0);
    EXPECT_EQ(posted(), std::vector<Posted>{});

    handler->returnToConsole();
    EXPECT_FALSE(handler->isAway());
    keyboard.key(KEY_LEFTALT, 2);
    keyboard.key(KEY_LEFTALT, 0);
    keyboard.key(KEY_A, 1);  // typed with Ctrl still held, whose press was never posted
    keyboard.key(KEY_LEFTCTRL, 0);
    keyboard.key(KEY_LEFTCTRL, 1);
    EXPECT_EQ(posted(), (std::vector<Posted>{{Press, 'A'}, {Press, Vt::Key_Control}}));

    keyboard.key(KEY_A, 0);
    keyboard.key(KEY_A, 1);
    settle();
    const std::vector<VKeyEventRecord> events = receiver.keyEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].modifiers, uint32_t(Vt::ControlModifier));
    EXPECT_EQ(events[1].modifiers, uint32_t(Vt::ControlModifier)) << "Control pressed anew counts";
}

TEST_F(AwayTest, TheLocksAreBackOnTheLedsAtTheReturn)
{
    const auto handler = makeHandler();
    keyboard.key(KEY_CAPSLOCK, 1);
    keyboard.key(KEY_CAPSLOCK, 0);
    settle();
    ASSERT_TRUE(keyboard.isLit(LED_CAPSL));
    handler->leaveConsole();
    keyboard.setLitLeds({LED_NUML});  // as the other VT's console left them
    keyboard.clearWritten();

    handler->returnToConsole();
    EXPECT_TRUE(keyboard.isLit(LED_CAPSL));
    EXPECT_FALSE(keyboard.isLit(LED_NUML));
    EXPECT_FALSE(keyboard.isLit(LED_SCROLLL));
}

TEST_F(AwayTest, APendingDeadKeyDoesNotComposeWithAKeyTypedAfterTheReturn)
{
    const auto handler = makeHandler({}, false, true);
    keyboard.key(KEY_RIGHTALT, 1);
    keyboard.key(KEY_6, 1);  // dead circumflex
    keyboard.key(KEY_6, 0);
    keyboard.key(KEY_RIGHTALT, 0);
    settle();
    handler->leaveConsole();
    handler->returnToConsole();
    receiver.clear();
    keyboard.key(KEY_E, 1);
    settle();
    ASSERT_EQ(receiver.keyEvents().size(), 1u);
    EXPECT_EQ(receiver.keyEvents()[0].text, VString("e"));
}

TEST_F(AwayTest, AGrabIsLetGoWhileAwayAndTakenAgainAtTheReturn)
{
    struct Row {
        const char *parameters;
        std::vector<int> grabs;  // EVIOCGRAB arguments: at the opening, the switch away, the return
    };
    for (const Row &row : {Row{"grab=1", {1, 0, 1}}, Row{"grab=2", {2, 0, 2}}, Row{"", {0}}}) {
        const auto handler = VEvdevKeyboardHandler::openKeyboard(VString(keyboard.path()), VString(row.parameters), {});
        ASSERT_NE(handler, nullptr);
        handler->leaveConsole();
        handler->leaveConsole();
        handler->returnToConsole();
        handler->returnToConsole();
        std::vector<int> grabs = keyboard.grabArguments();
        EXPECT_EQ(std::vector<int>(grabs.end() - long(row.grabs.size()), grabs.end()), row.grabs) << row.parameters;
    }
}

TEST_F(AwayTest, ConsoleSwitchCombinationsAreHandedOnAndTheRebootRequestIsNot)
{
    const auto handler = makeHandler();
    std::vector<uint32_t> requests;
    handler->consoleSwitchRequested.connect(handler.get(),
                                            [&](VKeyTranslator::KeyAction action) { requests.push_back(action); });
    struct Row {
        uint16_t key;
        std::vector<uint32_t> requests;
    };
    const Row rows[] = {
        {KEY_F1, {VKeyTranslator::ConsoleSwitch + 0}},
        {KEY_F2, {VKeyTranslator::ConsoleSwitch + 1}},
        {KEY_F12, {VKeyTranslator::ConsoleSwitch + 11}},
        {KEY_LEFT, {VKeyTranslator::ConsolePrevious}},
        {KEY_RIGHT, {VKeyTranslator::ConsoleNext}},
        {KEY_DELETE, {}},  // the reboot request
        {KEY_A, {}},
    };
    keyboard.key(KEY_LEFTCTRL, 1);
    keyboard.key(KEY_LEFTALT, 1);
    for (const Row &row : rows) {
        requests.clear();
        keyboard.key(row.key, 1);
        keyboard.key(row.key, 2);
        keyboard.key(row.key, 0);
        settle();
        EXPECT_EQ(requests, row.requests) << "key " << row.key << ": its first press alone asks";
    }
}

} // namespace

// The per-key trace lines of the "vesk.nyx.input.keymap" category, and that
// tracing (which takes the translator's full way) changes nothing it posts.

#include <sstream>

#include "log_capture.h"
#include "translate_fixture.h"
#include "vinputlogging.h"

namespace translate_test {
namespace {

using TraceTest = TranslatorTest;

constexpr const char *keymapDebug = "vesk.nyx.input.keymap.debug=true";

// Returns the messages in the order they were captured and checks the type and category of each on
// the way. The checks are EXPECTs, so a stray line of another category fails the test and still
// shows in the list the caller compares.
std::vector<std::string> keymapLines(const LogCapture &log)
{
    std::vector<std::string> result;
    for (const auto &line : log.lines()) {
        EXPECT_EQ(line.type, VMsgType::Debug);
        EXPECT_EQ(line.category, "vesk.nyx.input.keymap");
        result.push_back(line.message);
    }
    return result;
}

TEST_F(TraceTest, MappedKeyShowsItsRecordsAndResult)
{
    LogCapture log(keymapDebug);
    translator.translateKey(KEY_A, true, false);
    // A record whose modifiers are 0 is the plain one and, with nothing held, also the one
    // matching the modifiers, so both indexes are 214.
    EXPECT_EQ(keymapLines(log),
              (std::vector<std::string>{
                  "Processing key event: keycode= 30, modifiers=00 pressed=1, autorepeat=0  |  plain=214, "
                  "withmod=214, size=612",
                  "Processing: uni=0061, vesk=00000041, veskmod=00000000",
              }));
}

TEST_F(TraceTest, ModifiersAreShownAfterTheCapsLockInversion)
{
    // Control is 04, and for a Letter Caps Lock inverts the Shift bit: 04 ^ 01 = 05. That is the
    // value the line shows, and the one that finds record 219 beside the plain 214.
    translator.keyState = {.modifierState = VKeymap::ModControlBit, .locks = {Lock::Caps}};
    LogCapture log(keymapDebug);
    translator.translateKey(KEY_A, false, false);
    EXPECT_EQ(keymapLines(log),
              (std::vector<std::string>{
                  "Processing key event: keycode= 30, modifiers=05 pressed=0, autorepeat=0  |  plain=214, "
                  "withmod=219, size=612",
                  "Processing: uni=0061, vesk=00000041, veskmod=04000000",
              }));
}

TEST_F(TraceTest, ResultLineShowsTheValuesBeforeKeypadNavigation)
{
    LogCapture log(keymapDebug);
    translator.translateKey(KEY_KP7, true, true);
    // Two lines must be there before the second is indexed. Reading the lines leaves the capture
    // as it was, so they can be read again.
    ASSERT_EQ(keymapLines(log).size(), 2u);
    // The line is written before keypad navigation can replace the digit, so uni and vesk both
    // show 0x37, the character 7.
    EXPECT_EQ(keymapLines(log)[1], "Processing: uni=0037, vesk=00000037, veskmod=20000000");
}

TEST_F(TraceTest, ComposedCharacterIsTraced)
{
    // The state is set as if '^' had already been pressed, so the one press of E completes the
    // sequence and the trace shows 00ea, the e with a circumflex, in place of 0065.
    translator.keyState = {
        .composeState = ComposeState::DeadKeyPending, .deadUnicode = '^', .composeEnabled = true};
    LogCapture log(keymapDebug);
    translator.translateKey(KEY_E, true, false);
    ASSERT_EQ(keymapLines(log).size(), 2u);
    EXPECT_EQ(keymapLines(log)[1], "Processing: uni=00ea, vesk=01ffffff, veskmod=00000000");
}

TEST_F(TraceTest, UnmappedKeyIsReported)
{
    LogCapture log(keymapDebug);
    translator.translateKey(UnmappedKey, true, false);
    // Without a record both indexes are -1, and the second line names the key where a result would
    // stand.
    EXPECT_EQ(keymapLines(log),
              (std::vector<std::string>{
                  "Processing key event: keycode= 84, modifiers=00 pressed=1, autorepeat=0  |  plain=-1, "
                  "withmod=-1, size=612",
                  "Could not find a suitable mapping for keycode:  84, modifiers: 00",
              }));
}

TEST_F(TraceTest, RepeatedRecordsShowTheirTableIndexes)
{
    // For A with Shift held, record 1 matches, record 2 replaces it, and record 4 is the plain
    // one. Both are then set, so the lookup stops before record 5: plain=4, withmod=2.
    const VKeymap::KeymapEntry keymap[] = {
        {KEY_B, 'b', 'B', 0x00, 0, 0},
        {KEY_A, 'x', 'X', 0x01, 0, 0},
        {KEY_A, 'y', 'Y', 0x01, 0, 0},
        {KEY_B, 'c', 'C', 0x00, 0, 0},
        {KEY_A, 'a', 'A', 0x00, 0, 0},
        {KEY_A, 'z', 'Z', 0x01, 0, 0},
    };
    translator.setTables(keymap, 6, nullptr, 0);
    translator.keyState.modifierState = VKeymap::ModShiftBit;
    LogCapture log(keymapDebug);
    translator.translateKey(KEY_A, true, false);
    translator.translateKey(KEY_B, true, false);
    const auto lines = keymapLines(log);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Processing key event: keycode= 30, modifiers=01 pressed=1, autorepeat=0  |  plain=4, "
                        "withmod=2, size=6");
    // B has two plain records and none for Shift. The lookup never has both results, so it runs to
    // the end of the table and the later plain record, 3, wins over 0.
    EXPECT_EQ(lines[2], "Processing key event: keycode= 48, modifiers=01 pressed=1, autorepeat=0  |  plain=3, "
                        "withmod=-1, size=6");
}

TEST_F(TraceTest, NothingIsWrittenWhileDebugIsOff)
{
    LogCapture log;
    keymapCategory();  // exists, with debug off
    // One mapped and one unmapped key, because with debug on they end in different lines.
    translator.translateKey(KEY_A, true, false);
    translator.translateKey(UnmappedKey, true, false);
    EXPECT_TRUE(log.lines().empty());
}


// Everything one key press does, written out: the action, the key state after
// it, the modifiers given to the framework and the key event.
std::string pressOutcome(VKeyTranslator &translator, RecordingReceiver &receiver, uint16_t keycode,
                         const VKeyState &state)
{
    // The whole state is replaced and the receiver emptied first, so that the outcome depends on
    // this press and not on those before it.
    translator.keyState = state;
    receiver.clear();
    const auto action = translator.translateKey(keycode, true, false);
    // What the press posted has to be delivered before the receiver is read below.
    RecordingReceiver::flush();
    const VKeyState &after = translator.keyState;
    std::ostringstream out;
    // std::hex stays in force for the rest of the text, and the int casts keep byte-sized fields
    // from being printed as characters.
    out << std::hex << "action " << uint32_t(action) << " held " << int(after.modifierState) << " locks "
        << after.locks[Lock::Caps] << after.locks[Lock::Num] << " compose " << int(after.composeState);
    for (const uint32_t modifiers : receiver.modifierChanges())
        out << " modifiers " << modifiers;
    for (const VKeyEventRecord &event : receiver.keyEvents())
        out << " event " << event.type << " key " << event.key << " modifiers " << event.modifiers << " text "
            << describeText(event.text);
    return out.str();
}

// Every key code pressed under many held values and lock states, first the
// short way and then traced (the full way): the same outcome each time. A
// table of its own adds Letter records in orders where Caps Lock finds records
// before and after the plain one.
TEST_F(TraceTest, TracedPressesPostWhatUntracedOnesPost)
{
    using namespace VKeymap;
    // With Caps Lock on and 03 held, a Letter is looked up as 02 and record 0 is found, before the
    // plain record 1. With 02 held, Letters are looked up as 03, which none has, and record 4, no
    // Letter, is found after the plain one.
    const KeymapEntry ownTable[] = {
        {KEY_Q, 'x', 'X', ModAltGrBit, Letter, 0},
        {KEY_Q, 'q', 'Q', 0, Letter, 0},
        {KEY_Q, 'E', 'E', uint8_t(ModShiftBit | ModAltGrBit), 0, 0},
        {KEY_Q, 'e', 'E', ModAltGrBit, Letter, 0},
        {KEY_Q, 'F', 'F', ModAltGrBit, 0, 0},
        {KEY_W, 'W', 'W', ModShiftBit, Letter, 0},
        {KEY_W, 'w', 'W', 0, Letter, 0},
        {KEY_W, 'V', 'V', ModShiftBit, 0, 0},
        {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0, Modifier, ModShiftBit},
    };
    // The built-in tables come first because setTables replaces them and nothing in the loop puts
    // them back.
    for (const bool builtin : {true, false}) {
        SCOPED_TRACE(builtin ? "built-in tables" : "own table");
        if (!builtin)
            translator.setTables(ownTable, int32_t(std::size(ownTable)), nullptr, 0);
        struct Press {
            uint16_t keycode;
            VKeyState state;
        };
        // Collected once so that index i means the same press in both passes: 256 key codes, 10
        // held values and 8 lock states give 20480.
        std::vector<Press> presses;
        for (int keycode = 0; keycode < 256; ++keycode) {
            for (const int held : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x08, 0x0c, 0x10, 0xff}) {
                // Bit 1 is Caps Lock, bit 2 the language lock and bit 4 composing, so 5 means Caps
                // Lock and composing without the language lock.
                for (int locks = 0; locks < 8; ++locks) {
                    VKeyState state = {.modifierState = uint8_t(held),
                                       .languageLock = (locks & 2) != 0,
                                       .noZap = true,
                                       .composeEnabled = (locks & 4) != 0};
                    state.locks[Lock::Caps] = (locks & 1) != 0;
                    presses.push_back({uint16_t(keycode), state});
                }
            }
        }
        // This pass has to finish before the LogCapture below turns debug on. The capture ends
        // with the round, ahead of the next table's untraced pass.
        std::vector<std::string> untraced;
        for (const Press &press : presses)
            untraced.push_back(pressOutcome(translator, receiver, press.keycode, press.state));
        LogCapture log(keymapDebug);
        for (size_t i = 0; i < presses.size(); ++i) {
            const Press &press = presses[i];
            ASSERT_EQ(pressOutcome(translator, receiver, press.keycode, press.state), untraced[i])
                << "key code " << press.keycode << " held " << int(press.state.modifierState) << " Caps Lock "
                << press.state.locks[Lock::Caps] << " language lock " << press.state.languageLock;
        }
        // Shows that the second pass was traced at all; otherwise two untraced passes would agree
        // and prove nothing.
        EXPECT_FALSE(log.lines().empty());
    }
}

} // namespace
} // namespace translate_test

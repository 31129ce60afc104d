// The per-key trace lines of the "vesk.nyx.input.keymap" category.

#include "log_capture.h"
#include "translate_fixture.h"
#include "vinputlogging.h"

namespace translate_test {
namespace {

using TraceTest = TranslatorTest;

constexpr const char *keymapDebug = "vesk.nyx.input.keymap.debug=true";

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
    EXPECT_EQ(keymapLines(log),
              (std::vector<std::string>{
                  "Processing key event: keycode= 30, modifiers=00 pressed=1, autorepeat=0  |  plain=214, "
                  "withmod=214, size=612",
                  "Processing: uni=0061, vesk=00000041, veskmod=00000000",
              }));
}

TEST_F(TraceTest, ModifiersAreShownAfterTheCapsLockInversion)
{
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
    ASSERT_EQ(keymapLines(log).size(), 2u);
    EXPECT_EQ(keymapLines(log)[1], "Processing: uni=0037, vesk=00000037, veskmod=20000000");
}

TEST_F(TraceTest, ComposedCharacterIsTraced)
{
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
    EXPECT_EQ(keymapLines(log),
              (std::vector<std::string>{
                  "Processing key event: keycode= 84, modifiers=00 pressed=1, autorepeat=0  |  plain=-1, "
                  "withmod=-1, size=612",
                  "Could not find a suitable mapping for keycode:  84, modifiers: 00",
              }));
}

TEST_F(TraceTest, RepeatedRecordsShowTheirTableIndexes)
{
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
    EXPECT_EQ(lines[2], "Processing key event: keycode= 48, modifiers=01 pressed=1, autorepeat=0  |  plain=3, "
                        "withmod=-1, size=6");
}

TEST_F(TraceTest, NothingIsWrittenWhileDebugIsOff)
{
    LogCapture log;
    keymapCategory();  // exists, with debug off
    translator.translateKey(KEY_A, true, false);
    translator.translateKey(UnmappedKey, true, false);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
} // namespace translate_test

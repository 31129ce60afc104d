// What translation tells the framework besides key events: the keyboard
// modifiers before each event, and the quit request of the zap combination.

#include "translate_fixture.h"

namespace translate_test {
namespace {

using Kind = RecordingReceiver::Kind;

// Feeds single keys to the translator and compares what the recording receiver collects.
// translateKey() queues its calls for the framework, flush() delivers them to the receiver, and
// only then can a test look; clear() empties the recording so that the next check sees new entries
// alone. kinds() reduces the entries to their kinds in arrival order, which lets a test prove that
// a modifier change comes before its key event.
std::vector<Kind> kinds(const RecordingReceiver &receiver)
{
    std::vector<Kind> result;
    for (const auto &entry : receiver.entries())
        result.push_back(entry.kind);
    return result;
}

using FrameworkCallsTest = TranslatorTest;

TEST_F(FrameworkCallsTest, ModifiersAreSetBeforeEachEventAndCountTheKeyItself)
{
    translator.translateKey(KEY_LEFTSHIFT, true, false);
    RecordingReceiver::flush();
    EXPECT_EQ(kinds(receiver), (std::vector<Kind>{Kind::Modifiers, Kind::Key}));
    // The framework gets the state after the key took effect, while the event carries the state
    // before it, so the two values differ on press and on release.
    EXPECT_EQ(receiver.modifierChanges(), std::vector<uint32_t>{Shift});
    EXPECT_EQ(receiver.keyEvents().at(0).modifiers, 0u);  // the press itself carries no flag

    receiver.clear();
    translator.translateKey(KEY_LEFTSHIFT, false, false);
    RecordingReceiver::flush();
    EXPECT_EQ(receiver.modifierChanges(), std::vector<uint32_t>{0});
    EXPECT_EQ(receiver.keyEvents().at(0).modifiers, Shift);  // the release still does
}

TEST_F(FrameworkCallsTest, AutoRepeatLeavesTheModifiersAlone)
{
    translator.translateKey(KEY_LEFTCTRL, true, false);
    translator.translateKey(KEY_LEFTCTRL, true, true);
    translator.translateKey(KEY_A, true, true);
    RecordingReceiver::flush();
    // Four entries for three calls: the first press of Control sets the modifiers and posts its
    // key, and each of the two repeats posts a key only.
    EXPECT_EQ(kinds(receiver), (std::vector<Kind>{Kind::Modifiers, Kind::Key, Kind::Key, Kind::Key}));
    EXPECT_EQ(translator.keyState.modifierState, VKeymap::ModControlBit);
}

TEST_F(FrameworkCallsTest, AltGrHasNoFrameworkFlag)
{
    translator.translateKey(KEY_RIGHTALT, true, false);
    RecordingReceiver::flush();
    // The modifiers are still reported, but as 0: AltGr shows only in the translator's own state.
    EXPECT_EQ(receiver.modifierChanges(), std::vector<uint32_t>{0});
    EXPECT_EQ(translator.keyState.modifierState, VKeymap::ModAltGrBit);
}

TEST_F(FrameworkCallsTest, SystemCombinationChangesNoState)
{
    translator.translateKey(KEY_LEFTCTRL, true, false);
    translator.translateKey(KEY_LEFTALT, true, false);
    RecordingReceiver::flush();
    // The presses of Control and Alt must be delivered before they are cleared; left in the queue,
    // they would arrive with the next flush and fail the empty check.
    receiver.clear();
    translator.keyState.composeEnabled = true;
    translator.keyState.composeState = ComposeState::ComposeKeyPressed;
    const VKeyState before = translator.keyState;
    // Consoles count from zero, so F3 adds 2.
    EXPECT_EQ(translator.translateKey(KEY_F3, true, false), VKeyTranslator::ConsoleSwitch + 2);
    RecordingReceiver::flush();
    EXPECT_TRUE(receiver.entries().empty());
    EXPECT_EQ(translator.keyState.composeState, ComposeState::ComposeKeyPressed);
    EXPECT_EQ(translator.keyState.modifierState, VKeymap::ModControlBit | VKeymap::ModAltBit);
    EXPECT_TRUE(translator.keyState == before);
}

struct ZapCase {
    const char *name;
    bool noZap;
    int quits;
};

// gtest prints a case by its name (its bytes would include padding).
void PrintTo(const ZapCase &c, std::ostream *out)
{
    *out << c.name;
}

class ZapTest : public TranslatorTest, public ::testing::WithParamInterface<ZapCase> {};

TEST_P(ZapTest, QuitsUnlessDisabled)
{
    translator.keyState.noZap = GetParam().noZap;
    translator.translateKey(KEY_LEFTCTRL, true, false);
    translator.translateKey(KEY_LEFTALT, true, false);
    RecordingReceiver::flush();
    receiver.clear();

    // NoAction in both cases: the quit request goes through the framework and not through the
    // return value.
    EXPECT_EQ(translator.translateKey(KEY_BACKSPACE, true, false), VKeyTranslator::NoAction);
    RecordingReceiver::flush();
    EXPECT_EQ(receiver.quitCount(), GetParam().quits);
    EXPECT_TRUE(receiver.keyEvents().empty());
    EXPECT_TRUE(receiver.modifierChanges().empty());

    // Holding the combination does not quit again.
    receiver.clear();
    // Only a first press acts as a system key; a repeat posts the record's key, Escape, whether
    // zap is enabled or not.
    translator.translateKey(KEY_BACKSPACE, true, true);
    RecordingReceiver::flush();
    EXPECT_EQ(receiver.quitCount(), 0);
    ASSERT_EQ(receiver.keyEvents().size(), 1u);
    EXPECT_EQ(uint32_t(receiver.keyEvents()[0].key), uint32_t(Vt::Key_Escape));
}

const ZapCase zapCases[] = {{"Enabled", false, 1}, {"Disabled", true, 0}};
INSTANTIATE_TEST_SUITE_P(Zap, ZapTest, ::testing::ValuesIn(zapCases),
                         [](const ::testing::TestParamInfo<ZapCase> &info) { return info.param.name; });

} // namespace
} // namespace translate_test

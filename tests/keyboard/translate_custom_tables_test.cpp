// Translation with tables other than the built-in ones: empty tables, repeated
// records, compose results without a character, dead keys without a character.

#include "translate_fixture.h"

namespace translate_test {
namespace {

using namespace VKeymap;

class CustomTablesTest : public TranslatorTest {
protected:
    void useTables(const std::vector<KeymapEntry> &keymap, const std::vector<ComposeEntry> &compose)
    {
        m_keymap = keymap;
        m_compose = compose;
        translator.setTables(m_keymap.data(), int32_t(m_keymap.size()), m_compose.data(), int32_t(m_compose.size()));
    }

    std::vector<KeymapEntry> m_keymap;
    std::vector<ComposeEntry> m_compose;
};

TEST_F(CustomTablesTest, EmptyKeymapMapsNothing)
{
    translator.setTables(nullptr, 0, builtinComposeTable, BuiltinComposeTableSize);
    translator.keyState.composeEnabled = true;
    run({{KEY_A, 1, nothing()}, {KEY_LEFTSHIFT, 1, nothing()}, {KEY_CAPSLOCK, 1, nothing()}, {KEY_A, 0, nothing()}});
    EXPECT_EQ(translator.keyState.modifierState, 0);
    EXPECT_FALSE(translator.keyState.locks[Lock::Caps]);
}

TEST_F(CustomTablesTest, NegativeKeymapSizeMapsNothing)
{
    translator.setTables(builtinKeymap, -1, builtinComposeTable, BuiltinComposeTableSize);
    run({{KEY_A, 1, nothing()}});
}

TEST_F(CustomTablesTest, EmptyComposeTableCancelsComposeAndKeepsDeadKeys)
{
    translator.setTables(builtinKeymap, BuiltinKeymapSize, nullptr, 0);
    translator.keyState.composeEnabled = true;
    run({
        // After the compose key every key types itself.
        {KEY_RIGHTALT, 1, posts(Vt::Key_AltGr)},
        {KEY_DOT, 1, nothing()},
        {KEY_RIGHTALT, 0, posts(Vt::Key_AltGr)},
        {KEY_SLASH, 1, posts('/', 0, u'/')},
        {KEY_O, 1, posts('O', 0, u'o')},
        // After a dead key the next key yields the pending character.
        {KEY_RIGHTALT, 1, posts(Vt::Key_AltGr)},
        {KEY_6, 1, nothing()},
        {KEY_RIGHTALT, 0, posts(Vt::Key_AltGr)},
        {KEY_E, 1, posts(Vt::Key_unknown, 0, u'^')},
    });
    EXPECT_EQ(translator.keyState.composeState, ComposeState::Idle);
}

TEST_F(CustomTablesTest, ComposeResultWithoutCharacterYieldsThePendingOne)
{
    // The first matching record decides, even when a later one has a result.
    m_compose = {{'^', 'e', NoCharacter}, {'^', 'e', u'ê'}, {'^', 'a', u'â'}};
    translator.setTables(builtinKeymap, BuiltinKeymapSize, m_compose.data(), int32_t(m_compose.size()));
    translator.keyState.composeEnabled = true;
    run({
        {KEY_RIGHTALT, 1, posts(Vt::Key_AltGr)},
        {KEY_6, 1, nothing()},
        {KEY_RIGHTALT, 0, posts(Vt::Key_AltGr)},
        {KEY_E, 1, posts(Vt::Key_unknown, 0, u'^')},
        {KEY_RIGHTALT, 1, posts(Vt::Key_AltGr)},
        {KEY_6, 1, nothing()},
        {KEY_RIGHTALT, 0, posts(Vt::Key_AltGr)},
        {KEY_A, 1, posts(Vt::Key_unknown, 0, u'â')},
    });
}

TEST_F(CustomTablesTest, DeadKeyWithoutCharacterChangesNothing)
{
    useTables(
        {
            {KEY_A, 'a', 'A', 0, Letter, 0},
            {KEY_GRAVE, '`', Vt::Key_Dead_Grave, 0, DeadKey, 0},
            {KEY_1, NoCharacter, Vt::Key_Dead_Tilde, 0, DeadKey, 0},
        },
        {{'`', 'a', u'à'}});
    translator.keyState.composeEnabled = true;
    run({{KEY_1, 1, nothing()}, {KEY_1, 0, nothing()}});
    EXPECT_EQ(translator.keyState.composeState, ComposeState::Idle);
    EXPECT_EQ(translator.keyState.deadUnicode, NoCharacter);

    // Nor does it disturb a pending dead key.
    run({{KEY_GRAVE, 1, nothing()}, {KEY_1, 1, nothing()}, {KEY_A, 1, posts(Vt::Key_unknown, 0, u'à')}});
}

TEST_F(CustomTablesTest, RepeatedRecordsResolveLikeTheTableScan)
{
    useTables(
        {
            {KEY_A, 'p', 'P', 0x01, 0, 0},  // Shift: found first, and kept
            {KEY_A, 'a', 'A', 0x00, 0, 0},  // plain: found, and the scan stops here under Shift
            {KEY_A, 'q', 'Q', 0x01, 0, 0},  // never reached under Shift
            {KEY_A, 'b', 'B', 0x00, 0, 0},  // the last plain record: only where nothing matches (not typed here)
            {KEY_B, 'x', 'X', 0x01, 0, 0},  // no plain record: the scan runs to the end and keeps the last
            {KEY_C, 'c', 'C', 0x00, 0, 0},
            {KEY_B, 'y', 'Y', 0x01, 0, 0},
            {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0x00, Modifier, ModShiftBit},
        },
        {});
    run({
        {KEY_A, 1, posts('A', 0, u'a')},
        {KEY_B, 1, nothing()},
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_A, 1, posts('P', Shift, u'p')},
        {KEY_B, 1, posts('Y', Shift, u'y')},
        // Without a Shift record, C falls back to its plain record and carries Shift.
        {KEY_C, 1, posts('C', Shift, u'c')},
    });
}

TEST_F(CustomTablesTest, ExtraModifierBitsTakePartInLookups)
{
    useTables(
        {
            {KEY_A, 'a', 'A', 0x00, Letter, 0},
            {KEY_A, 'x', 'X', 0x10, Letter, 0},
            {KEY_A, 'y', 'Y', 0x40, Letter, 0},
            {KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0x00, Modifier, ModShiftExtraBitA},
            {KEY_LEFTCTRL, NoCharacter, Vt::Key_Control, 0x00, Modifier, ModControlExtraBitA},
        },
        {});
    run({
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)},
        {KEY_A, 1, posts('X', Shift, u'x')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_LEFTCTRL, 1, posts(Vt::Key_Control)},
        {KEY_A, 1, posts('Y', Control, u'y')},
    });
    EXPECT_EQ(translator.keyState.modifierState, ModControlExtraBitA);
}

TEST_F(CustomTablesTest, SystemKeyWithoutFunctionPostsNothing)
{
    useTables({{KEY_F1, NoCharacter, Vt::Key_Escape, 0x00, SystemKey, 0x0250}}, {});
    run({{KEY_F1, 1, nothing()}, {KEY_F1, 0, posts(Vt::Key_Escape)}});
}

TEST_F(CustomTablesTest, ModifierRecordWithoutBitsIsAnOrdinaryKey)
{
    useTables({{KEY_LEFTSHIFT, NoCharacter, Vt::Key_Shift, 0x00, Modifier, 0}}, {});
    run({{KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift)}});
    EXPECT_EQ(translator.keyState.modifierState, 0);
}

} // namespace
} // namespace translate_test

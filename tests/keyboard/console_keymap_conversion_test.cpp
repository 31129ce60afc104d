// The console's keymap as keymap tables: what a key types through the
// translator with the converted tables is what the console types with its
// own, and what the format cannot express is listed.

#include <algorithm>

#include "translate_fixture.h"
#include "vconsolekeymap.h"
#include "vconsolekeymapconversion.h"

// After the test headers: it defines names that <sys/wait.h> declares.
#include <linux/keyboard.h>

namespace translate_test {
namespace {

using namespace VKeymap;

// Table numbers: the console's modifier bits.
constexpr int Plain = 0, ShiftTable = 1, AltGrTable = 2, ShiftAltGr = 3, ControlTable = 4, AltTable = 8, ShiftAlt = 9,
              ControlAlt = 12;
// The lock bit a console keymap made from an XKB layout uses as Caps Lock (CtrlL).
constexpr int CapsTables = 1 << KG_CTRLL;

constexpr uint16_t unicode(char16_t c)
{
    return uint16_t(c ^ 0xf000);
}
constexpr uint16_t letter(char c)
{
    return uint16_t(K(KT_LETTER, uint8_t(c)));
}
constexpr uint16_t latin(char c)
{
    return uint16_t(K(KT_LATIN, uint8_t(c)));
}

// A small console keymap: the modifier keys, letters with Caps Lock as the
// kernel's Caps_Lock (KT_LETTER) or as a lock of CtrlL, a dead key, console
// switching, the keypad and some keys of the console's own.
class ConsoleKeymap {
public:
    explicit ConsoleKeymap(bool capsAsLock)
    {
        std::fill(keymap.symbols.begin(), keymap.symbols.end(), uint16_t(K_HOLE));
        for (const int table :
             {Plain, ShiftTable, AltGrTable, ShiftAltGr, ControlTable, AltTable, ShiftAlt, ControlAlt}) {
            keymap.inUse[size_t(table)] = true;
            everywhere(table, KEY_LEFTSHIFT, K_SHIFT);
            everywhere(table, KEY_RIGHTALT, K_ALTGR);
            everywhere(table, KEY_LEFTCTRL, K_CTRL);
            everywhere(table, KEY_LEFTALT, K_ALT);
            everywhere(table, KEY_CAPSLOCK, capsAsLock ? uint16_t(K(KT_LOCK, KG_CTRLL)) : uint16_t(K_CAPS));
            everywhere(table, KEY_NUMLOCK, K_NUM);
            everywhere(table, KEY_ENTER, K_ENTER);
            everywhere(table, KEY_BACKSPACE, latin(0x7f));
            everywhere(table, KEY_KP1, K_P1);
            everywhere(table, KEY_KPDOT, K_PDOT);
            everywhere(table, KEY_UP, K_UP);
            everywhere(table, KEY_F2, K_F2);
            everywhere(table, KEY_SPACE, latin(' '));
        }
        // a A æ Æ, Control_a; with the lock of CtrlL the tables swap the cases.
        set(KEY_A, {{Plain, letter('a')},
                    {ShiftTable, letter('A')},
                    {AltGrTable, unicode(u'æ')},
                    {ShiftAltGr, unicode(u'Æ')},
                    {ControlTable, latin(0x01)},
                    {AltTable, K(KT_META, 'a')},
                    {ControlAlt, K(KT_META, 0x01)}});
        // й Й as Unicode: only the lock's tables make Caps Lock reach them.
        set(KEY_Q, {{Plain, unicode(u'й')}, {ShiftTable, unicode(u'Й')}, {ControlTable, latin(0x11)}});
        // 1 ! with nothing on AltGr.
        set(KEY_1, {{Plain, latin('1')},
                    {ShiftTable, latin('!')},
                    {ControlTable, latin('1')},
                    {AltTable, K(KT_META, '1')},
                    {ShiftAlt, K(KT_META, '!')}});
        set(KEY_GRAVE, {{Plain, K_DCIRCM}, {ShiftTable, latin('~')}});
        set(KEY_E, {{Plain, letter('e')}, {ShiftTable, letter('E')}, {ControlTable, latin(0x05)}});
        // F1 switches to console 1 with Alt and with Control+Alt.
        set(KEY_F1, {{Plain, K_F1}, {AltTable, K(KT_CONS, 0)}, {ControlAlt, K(KT_CONS, 0)}});
        set(KEY_DELETE, {{Plain, K_REMOVE}, {ControlAlt, K_BOOT}});
        set(KEY_LEFT, {{Plain, K_LEFT}, {AltTable, K_DECRCONSOLE}});
        set(KEY_SCROLLLOCK, {{Plain, K_HOLD}, {ShiftTable, K_SCROLLBACK}});
        set(KEY_KP2, {{Plain, K_P2}, {AltTable, K(KT_ASCII, 2)}});
        if (capsAsLock) {
            // As a console keymap made from an XKB layout has them: the
            // tables again, the letters' cases swapped.
            for (const int table : {Plain, ShiftTable, AltGrTable}) {
                keymap.inUse[size_t(table | CapsTables)] = true;
                for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode)
                    keymap.symbol(table | CapsTables, keycode) = keymap.symbol(table, keycode);
            }
            set(KEY_A, {{CapsTables, letter('A')},
                        {CapsTables | ShiftTable, letter('a')},
                        {CapsTables | AltGrTable, unicode(u'æ')}});
            set(KEY_Q, {{CapsTables, unicode(u'Й')}, {CapsTables | ShiftTable, unicode(u'й')}});
            set(KEY_E, {{CapsTables, letter('E')}, {CapsTables | ShiftTable, letter('e')}});
        }
        keymap.accents = {{'^', 'e', U'ê'}, {'^', 'E', U'Ê'}, {'^', ' ', '^'}, {'^', 'a', U'\U0001F600'}};
    }

    VConsoleKeymap keymap;

private:
    void everywhere(int table, uint16_t keycode, uint16_t symbol) { keymap.symbol(table, keycode) = symbol; }
    void set(uint16_t keycode, std::initializer_list<std::pair<int, uint16_t>> symbols)
    {
        for (const auto &[table, symbol] : symbols)
            keymap.symbol(table, keycode) = symbol;
    }
};

class ConsoleConversionTest : public TranslatorTest {
protected:
    void convert(bool capsAsLock)
    {
        m_converted = convertConsoleKeymap(ConsoleKeymap(capsAsLock).keymap);
        translator.setTables(m_converted.keymap.data(), int32_t(m_converted.keymap.size()),
                             m_converted.composeTable.data(), int32_t(m_converted.composeTable.size()));
        translator.keyState.composeEnabled = true;
    }

    bool limited(const std::string &what) const
    {
        return std::any_of(m_converted.limits.begin(), m_converted.limits.end(),
                           [&](const VConvertedConsoleKeymap::Limit &limit) { return limit.what.find(what) == 0; });
    }

    VConvertedConsoleKeymap m_converted;
};

// Both ways of Caps Lock type the same, letters of Latin-1 and beyond.
class CapsLockKinds : public ConsoleConversionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CapsLockKinds, TypesWhatTheConsoleTypes)
{
    convert(GetParam());
    const bool capsReachesUnicode = GetParam();
    // A letter's key code is its upper level's character; Caps Lock makes й a letter only with the lock's tables.
    const uint32_t keyQ = capsReachesUnicode ? u'Й' : u'й';
    run({
        {KEY_A, 1, posts('A', 0, u'a')},
        {KEY_A, 0, posts('A', 0, u'a')},
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift, 0)},
        {KEY_A, 1, posts('A', Shift, u'A')},
        {KEY_A, 0, posts('A', Shift, u'A')},
        {KEY_1, 1, posts('!', Shift, u'!')},
        {KEY_1, 0, posts('!', Shift, u'!')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_RIGHTALT, 1, posts(Vt::Key_AltGr, 0)},
        {KEY_A, 1, posts(u'æ', 0, u'æ')},
        {KEY_A, 0, posts(u'æ', 0, u'æ')},
        // A hole on the console types nothing.
        {KEY_1, 1, posts(Vt::Key_unknown, 0)},
        {KEY_1, 0, posts(Vt::Key_unknown, 0)},
        {KEY_RIGHTALT, 0, posts(Vt::Key_AltGr, 0)},
        {KEY_Q, 1, posts(keyQ, 0, u'й')},
        {KEY_Q, 0, posts(keyQ, 0, u'й')},
        {KEY_CAPSLOCK, 1, posts(Vt::Key_CapsLock, 0), VKeyTranslator::CapsOn},
        {KEY_CAPSLOCK, 0, posts(Vt::Key_CapsLock, 0)},
        {KEY_A, 1, posts('A', Shift, u'A')},
        {KEY_A, 0, posts('A', Shift, u'A')},
        {KEY_1, 1, posts('1', 0, u'1')},
        {KEY_1, 0, posts('1', 0, u'1')},
        {KEY_Q, 1, capsReachesUnicode ? posts(keyQ, Shift, u'Й') : posts(keyQ, 0, u'й')},
    });
}

INSTANTIATE_TEST_SUITE_P(Caps, CapsLockKinds, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "lock_of_ctrll" : "caps_lock_key"); });

TEST_F(ConsoleConversionTest, DeadKeysComposeThroughTheAccentTable)
{
    convert(true);
    run({
        {KEY_GRAVE, 1, nothing()},
        {KEY_GRAVE, 0, nothing()},
        {KEY_E, 1, posts(Vt::Key_unknown, 0, u'ê')},
        {KEY_E, 0, posts('E', 0, u'e')},
        {KEY_GRAVE, 1, nothing()},
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift, 0)},
        {KEY_E, 1, posts(Vt::Key_unknown, 0, u'Ê')},
        {KEY_E, 0, posts('E', Shift, u'E')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift)},
        {KEY_GRAVE, 1, nothing()},
        {KEY_SPACE, 1, posts(Vt::Key_unknown, 0, u'^')},
    });
    EXPECT_TRUE(std::find(m_converted.composeTable.begin(), m_converted.composeTable.end(),
                          ComposeEntry{'^', 'e', u'ê'}) != m_converted.composeTable.end());
    EXPECT_TRUE(limited("compose records of characters outside the BMP"));
    EXPECT_TRUE(limited("a dead key before a character it does not compose with"));
    EXPECT_TRUE(limited("a dead key pressed twice"));
}

TEST_F(ConsoleConversionTest, ControlPostsTheLetterAndAltTheKey)
{
    convert(true);
    run({
        {KEY_LEFTCTRL, 1, posts(Vt::Key_Control, 0)},
        {KEY_A, 1, posts('A', Control, u'a')},
        {KEY_A, 0, posts('A', Control, u'a')},
        // Control_q on the key of й posts Q, as on any layout.
        {KEY_Q, 1, posts('Q', Control, u'й')},
        {KEY_Q, 0, posts('Q', Control, u'й')},
        // A key that stays itself under Control takes its plain record.
        {KEY_1, 1, posts('1', Control, u'1')},
        {KEY_1, 0, posts('1', Control, u'1')},
        {KEY_BACKSPACE, 1, posts(Vt::Key_Backspace, Control)},
        {KEY_BACKSPACE, 0, posts(Vt::Key_Backspace, Control)},
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt, Control)},
        {KEY_A, 1, posts('A', Control | Alt, u'a')},
        {KEY_A, 0, posts('A', Control | Alt, u'a')},
        {KEY_LEFTCTRL, 0, posts(Vt::Key_Control, Control | Alt)},
        {KEY_A, 1, posts('A', Alt, u'a')},
        {KEY_A, 0, posts('A', Alt, u'a')},
        // Meta symbols are their character, with the modifiers held.
        {KEY_LEFTSHIFT, 1, posts(Vt::Key_Shift, Alt)},
        {KEY_1, 1, posts('!', Shift | Alt, u'!')},
        {KEY_1, 0, posts('!', Shift | Alt, u'!')},
        {KEY_LEFTSHIFT, 0, posts(Vt::Key_Shift, Shift | Alt)},
        {KEY_1, 1, posts('1', Alt, u'1')},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
    });
}

TEST_F(ConsoleConversionTest, ConsoleFunctionsBecomeSystemKeys)
{
    convert(false);
    run({
        {KEY_F1, 1, posts(Vt::Key_F1, 0)},
        {KEY_F1, 0, posts(Vt::Key_F1, 0)},
        {KEY_LEFTALT, 1, posts(Vt::Key_Alt, 0)},
        {KEY_F1, 1, nothing(), VKeyTranslator::ConsoleSwitch},
        {KEY_LEFT, 1, nothing(), VKeyTranslator::ConsolePrevious},
        {KEY_LEFTCTRL, 1, posts(Vt::Key_Control, Alt)},
        {KEY_DELETE, 1, nothing(), VKeyTranslator::RebootRequest},
        // Zap is the plugin's own: Control+Alt+Backspace keeps it.
        {KEY_LEFTCTRL, 0, posts(Vt::Key_Control, Control | Alt)},
        {KEY_LEFTALT, 0, posts(Vt::Key_Alt, Alt)},
        {KEY_DELETE, 0, posts(Vt::Key_Delete, 0)},
        {KEY_UP, 1, posts(Vt::Key_Up, 0)},
        {KEY_F2, 1, posts(Vt::Key_F1 + 1, 0)},
        {KEY_ENTER, 1, posts(Vt::Key_Return, 0)},
    });
    const auto zap = std::find_if(m_converted.keymap.begin(), m_converted.keymap.end(), [](const KeymapEntry &r) {
        return r.keycode == KEY_BACKSPACE && (r.flags & SystemKey) && r.special == SpecialZap;
    });
    EXPECT_NE(zap, m_converted.keymap.end());
}

TEST_F(ConsoleConversionTest, KeypadAndLocks)
{
    convert(false);
    run({
        {KEY_KP1, 1, posts(Vt::Key_End, Keypad)},  // Num Lock off navigates
        {KEY_KP1, 0, posts(Vt::Key_End, Keypad)},
        {KEY_NUMLOCK, 1, posts(Vt::Key_NumLock, 0), VKeyTranslator::NumOn},
        {KEY_NUMLOCK, 0, posts(Vt::Key_NumLock, 0)},
        {KEY_KP1, 1, posts('1', Keypad, u'1')},
        {KEY_KPDOT, 1, posts('.', Keypad, u'.')},
        {KEY_SCROLLLOCK, 1, posts(Vt::Key_ScrollLock, 0), VKeyTranslator::ScrollOn},
    });
}

TEST_F(ConsoleConversionTest, WhatTheFormatLacksIsListed)
{
    convert(false);
    EXPECT_TRUE(limited("character codes typed in digits"));  // Alt+KP2
    EXPECT_TRUE(limited("console functions"));                // Shift+Scroll Lock scrolls back
    EXPECT_FALSE(limited("Caps Lock doing other than"));
    const auto ascii = std::find_if(m_converted.limits.begin(), m_converted.limits.end(),
                                    [](const auto &limit) { return limit.what.find("character codes") == 0; });
    ASSERT_NE(ascii, m_converted.limits.end());
    EXPECT_EQ(ascii->keycodes, std::vector<uint16_t>{KEY_KP2});
    EXPECT_EQ(ascii->count, 1);
}

TEST_F(ConsoleConversionTest, NoRecordRepeatsWhatThePlainRecordGives)
{
    convert(true);
    // The modifier keys are alike in every table, and hold their bits where a table is not in use: one record each.
    for (const uint16_t keycode : {KEY_LEFTSHIFT, KEY_RIGHTALT, KEY_LEFTCTRL, KEY_LEFTALT}) {
        EXPECT_EQ(std::count_if(m_converted.keymap.begin(), m_converted.keymap.end(),
                                [&](const KeymapEntry &r) { return r.keycode == keycode; }),
                  1)
            << "key " << keycode;
    }
}

}  // namespace
}  // namespace translate_test

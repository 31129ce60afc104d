// The built-in US keymap and compose table, as constant data.
//
// The 26 letter keys follow one rule (vkeymap_letters.h) and are generated at
// compile time; every other key is written out below in table order. The two
// are merged by key code into one array when the program is compiled.

#include <linux/input-event-codes.h>

#include "vkeymap.h"
#include "vkeymap_letters.h"
#include "vnamespace.h"

namespace VKeymap {
namespace {

// U+FFFF is no character in Unicode, so it can't be mistaken for text. Keys such as Escape, Tab
// and Return hold None and are told apart by their key value alone.
constexpr uint16_t None = NoCharacter;

// The modifier combinations that occur in the table below.
constexpr uint8_t Plain = 0x00;
// The values from here to ControlAlt rise from 0x01 to 0x0c, and the records of one key follow
// that order: KEY_MINUS goes 0x00, 0x01, 0x02, 0x04, 0x05. A new record goes in by its number, not
// at the end of its key's block.
constexpr uint8_t Shift = ModShiftBit;
// 0x02, the bit that KEY_RIGHTALT stands for, whereas KEY_LEFTALT has ModAltBit: the two Alt keys
// lead to different records.
constexpr uint8_t AltGr = ModAltGrBit;
// 0x03, used by two records, both dead keys: '"' on KEY_APOSTROPHE and '~' on KEY_GRAVE. With
// AltGr alone the same keys are the dead acute and the dead grave.
constexpr uint8_t ShiftAltGr = ModShiftBit | ModAltGrBit;
// 0x04. These records follow no single rule as the letters do: KEY_4 has '\' with the Ctrl flag in
// its key value, while KEY_3 gives Escape and KEY_8 gives Backspace, with neither character nor
// flag.
constexpr uint8_t Control = ModControlBit;
// 0x05, used by KEY_MINUS alone, whose record repeats the result of Control, so Ctrl gives '_'
// there with or without Shift.
constexpr uint8_t ControlShift = ModControlBit | ModShiftBit;
// 0x06, used for SpecialReboot alone, on KEY_DELETE and KEY_KPDOT. Both keys have a ControlAlt
// record with the same function, so it is bound to either Alt key.
constexpr uint8_t ControlAltGr = ModControlBit | ModAltGrBit;
// 0x08, used by two keys: KEY_ENTER, which has 'm' with the Ctrl and Alt flags on 'M', and
// KEY_SCROLLLOCK, which repeats its plain key.
constexpr uint8_t Alt = ModAltBit;
// 0x0c. Each record under it is a SystemKey with no character and Escape as its key value; what it
// does stands in the last column. The flag has to be there, since the same column holds modifier
// bits in the records of modifier keys.
constexpr uint8_t ControlAlt = ModControlBit | ModAltBit;

// A flag for the key column, not to be confused with Control, the bit that selects a record. The
// two are independent: KEY_SYSRQ carries Ctrl under Plain, and KEY_3 under Control carries no
// Ctrl.
constexpr uint32_t Ctrl = Vt::ControlModifier;
// Tells a keypad key from its twin: KEY_7 and KEY_KP7 both type '7', but only the second has this
// flag in its key value.
constexpr uint32_t Keypad = Vt::KeypadModifier;

// Function keys count from 1, hence the subtraction: fn(1) is Key_F1 and fn(13) is Key_F1 + 12.
// This relies on the framework numbering them in one unbroken run. In the table Shift adds 12 and
// Control adds 24, so KEY_F1 gives 1, 13 and 25. KEY_F12 has no Control record, which leaves 35 as
// the highest number used.
constexpr uint32_t fn(int n) { return Vt::Key_F1 + uint32_t(n - 1); }
// Counts from 0, unlike fn: KEY_F1 has console(0), 0x0100, and KEY_F12 has console(11), 0x010b.
// Nothing checks n: 127 reaches SpecialConsoleLast, and 128 would already give 0x0180, which is
// SpecialConsolePrevious.
constexpr uint16_t console(int n) { return uint16_t(SpecialConsoleFirst + n); }

// Every key but the letters, in table order: keycode, character, key, modifiers, flags, special.
constexpr KeymapEntry otherKeyRecords[] = {
    {KEY_ESC, None, Vt::Key_Escape, Plain, 0, 0},
    {KEY_1, '1', '1', Plain, 0, 0},
    {KEY_1, '!', '!', Shift, 0, 0},
    {KEY_2, '2', '2', Plain, 0, 0},
    {KEY_2, '@', '@', Shift, 0, 0},
    {KEY_2, '@', '@', AltGr, 0, 0},
    {KEY_3, '3', '3', Plain, 0, 0},
    {KEY_3, '#', '#', Shift, 0, 0},
    {KEY_3, None, Vt::Key_Escape, Control, 0, 0},
    {KEY_4, '4', '4', Plain, 0, 0},
    {KEY_4, '$', '$', Shift, 0, 0},
    {KEY_4, '$', '$', AltGr, 0, 0},
    {KEY_4, '\\', Ctrl | '\\', Control, 0, 0},
    {KEY_5, '5', '5', Plain, 0, 0},
    {KEY_5, '%', '%', Shift, 0, 0},
    {KEY_5, ']', Ctrl | ']', Control, 0, 0},
    {KEY_6, '6', '6', Plain, 0, 0},
    {KEY_6, '^', '^', Shift, 0, 0},
    {KEY_6, '^', Vt::Key_Dead_Circumflex, AltGr, DeadKey, 0},
    {KEY_6, '^', Ctrl | '^', Control, 0, 0},
    {KEY_7, '7', '7', Plain, 0, 0},
    {KEY_7, '&', '&', Shift, 0, 0},
    {KEY_7, '{', '{', AltGr, 0, 0},
    {KEY_7, '_', Ctrl | '_', Control, 0, 0},
    {KEY_8, '8', '8', Plain, 0, 0},
    {KEY_8, '*', '*', Shift, 0, 0},
    {KEY_8, '[', '[', AltGr, 0, 0},
    {KEY_8, None, Vt::Key_Backspace, Control, 0, 0},
    {KEY_9, '9', '9', Plain, 0, 0},
    {KEY_9, '(', '(', Shift, 0, 0},
    {KEY_9, ']', ']', AltGr, 0, 0},
    {KEY_0, '0', '0', Plain, 0, 0},
    {KEY_0, ')', ')', Shift, 0, 0},
    {KEY_0, '}', '}', AltGr, 0, 0},
    {KEY_MINUS, '-', '-', Plain, 0, 0},
    {KEY_MINUS, '_', '_', Shift, 0, 0},
    {KEY_MINUS, '\\', '\\', AltGr, 0, 0},
    {KEY_MINUS, '_', Ctrl | '_', Control, 0, 0},
    {KEY_MINUS, '_', Ctrl | '_', ControlShift, 0, 0},
    {KEY_EQUAL, '=', '=', Plain, 0, 0},
    {KEY_EQUAL, '+', '+', Shift, 0, 0},
    {KEY_BACKSPACE, None, Vt::Key_Backspace, Plain, 0, 0},
    {KEY_BACKSPACE, None, Vt::Key_Escape, ControlAlt, SystemKey, SpecialZap},
    {KEY_TAB, None, Vt::Key_Tab, Plain, 0, 0},
    // KEY_Q to KEY_P: letters
    {KEY_LEFTBRACE, '[', '[', Plain, 0, 0},
    {KEY_LEFTBRACE, '{', '{', Shift, 0, 0},
    {KEY_LEFTBRACE, None, Vt::Key_Escape, Control, 0, 0},
    {KEY_RIGHTBRACE, ']', ']', Plain, 0, 0},
    {KEY_RIGHTBRACE, '}', '}', Shift, 0, 0},
    {KEY_RIGHTBRACE, '~', '~', AltGr, 0, 0},
    {KEY_RIGHTBRACE, ']', Ctrl | ']', Control, 0, 0},
    {KEY_ENTER, None, Vt::Key_Return, Plain, 0, 0},
    {KEY_ENTER, 'm', Ctrl | Vt::AltModifier | 'M', Alt, 0, 0},
    {KEY_LEFTCTRL, None, Vt::Key_Control, Plain, Modifier, ModControlBit},
    // KEY_A to KEY_L: letters
    {KEY_SEMICOLON, ';', ';', Plain, 0, 0},
    {KEY_SEMICOLON, ':', ':', Shift, 0, 0},
    {KEY_APOSTROPHE, '\'', '\'', Plain, 0, 0},
    {KEY_APOSTROPHE, '"', '"', Shift, 0, 0},
    {KEY_APOSTROPHE, '\'', Vt::Key_Dead_Acute, AltGr, DeadKey, 0},
    {KEY_APOSTROPHE, '"', Vt::Key_Dead_Diaeresis, ShiftAltGr, DeadKey, 0},
    {KEY_APOSTROPHE, 'g', Ctrl | 'G', Control, 0, 0},
    {KEY_GRAVE, '`', '`', Plain, 0, 0},
    {KEY_GRAVE, '~', '~', Shift, 0, 0},
    {KEY_GRAVE, '`', Vt::Key_Dead_Grave, AltGr, DeadKey, 0},
    {KEY_GRAVE, '~', Vt::Key_Dead_Tilde, ShiftAltGr, DeadKey, 0},
    {KEY_LEFTSHIFT, None, Vt::Key_Shift, Plain, Modifier, ModShiftBit},
    {KEY_BACKSLASH, '\\', '\\', Plain, 0, 0},
    {KEY_BACKSLASH, '|', '|', Shift, 0, 0},
    {KEY_BACKSLASH, '\\', Ctrl | '\\', Control, 0, 0},
    // KEY_Z to KEY_M: letters
    {KEY_COMMA, ',', ',', Plain, 0, 0},
    {KEY_COMMA, '<', '<', Shift, 0, 0},
    {KEY_COMMA, ',', Vt::Key_Dead_Cedilla, AltGr, DeadKey, 0},
    {KEY_DOT, '.', '.', Plain, 0, 0},
    {KEY_DOT, '>', '>', Shift, 0, 0},
    {KEY_DOT, None, Vt::Key_Multi_key, AltGr, 0, 0},
    {KEY_SLASH, '/', '/', Plain, 0, 0},
    {KEY_SLASH, '?', '?', Shift, 0, 0},
    {KEY_SLASH, None, Vt::Key_Backspace, Control, 0, 0},
    {KEY_RIGHTSHIFT, None, Vt::Key_Shift, Plain, Modifier, ModShiftBit},
    {KEY_KPASTERISK, '*', Keypad | '*', Plain, 0, 0},
    {KEY_LEFTALT, None, Vt::Key_Alt, Plain, Modifier, ModAltBit},
    {KEY_SPACE, ' ', ' ', Plain, 0, 0},
    {KEY_CAPSLOCK, None, Vt::Key_CapsLock, Plain, 0, 0},
    {KEY_F1, None, fn(1), Plain, 0, 0},
    {KEY_F1, None, fn(13), Shift, 0, 0},
    {KEY_F1, None, fn(25), Control, 0, 0},
    {KEY_F1, None, Vt::Key_Escape, ControlAlt, SystemKey, console(0)},
    {KEY_F2, None, fn(2), Plain, 0, 0},
    {KEY_F2, None, fn(14), Shift, 0, 0},
    {KEY_F2, None, fn(26), Control, 0, 0},
    {KEY_F2, None, Vt::Key_Escape, ControlAlt, SystemKey, console(1)},
    {KEY_F3, None, fn(3), Plain, 0, 0},
    {KEY_F3, None, fn(15), Shift, 0, 0},
    {KEY_F3, None, fn(27), Control, 0, 0},
    {KEY_F3, None, Vt::Key_Escape, ControlAlt, SystemKey, console(2)},
    {KEY_F4, None, fn(4), Plain, 0, 0},
    {KEY_F4, None, fn(16), Shift, 0, 0},
    {KEY_F4, None, fn(28), Control, 0, 0},
    {KEY_F4, None, Vt::Key_Escape, ControlAlt, SystemKey, console(3)},
    {KEY_F5, None, fn(5), Plain, 0, 0},
    {KEY_F5, None, fn(17), Shift, 0, 0},
    {KEY_F5, None, fn(29), Control, 0, 0},
    {KEY_F5, None, Vt::Key_Escape, ControlAlt, SystemKey, console(4)},
    {KEY_F6, None, fn(6), Plain, 0, 0},
    {KEY_F6, None, fn(18), Shift, 0, 0},
    {KEY_F6, None, fn(30), Control, 0, 0},
    {KEY_F6, None, Vt::Key_Escape, ControlAlt, SystemKey, console(5)},
    {KEY_F7, None, fn(7), Plain, 0, 0},
    {KEY_F7, None, fn(19), Shift, 0, 0},
    {KEY_F7, None, fn(31), Control, 0, 0},
    {KEY_F7, None, Vt::Key_Escape, ControlAlt, SystemKey, console(6)},
    {KEY_F8, None, fn(8), Plain, 0, 0},
    {KEY_F8, None, fn(20), Shift, 0, 0},
    {KEY_F8, None, fn(32), Control, 0, 0},
    {KEY_F8, None, Vt::Key_Escape, ControlAlt, SystemKey, console(7)},
    {KEY_F9, None, fn(9), Plain, 0, 0},
    {KEY_F9, None, fn(21), Shift, 0, 0},
    {KEY_F9, None, fn(33), Control, 0, 0},
    {KEY_F9, None, Vt::Key_Escape, ControlAlt, SystemKey, console(8)},
    {KEY_F10, None, fn(10), Plain, 0, 0},
    {KEY_F10, None, fn(22), Shift, 0, 0},
    {KEY_F10, None, fn(34), Control, 0, 0},
    {KEY_F10, None, Vt::Key_Escape, ControlAlt, SystemKey, console(9)},
    {KEY_NUMLOCK, None, Vt::Key_NumLock, Plain, 0, 0},
    {KEY_SCROLLLOCK, None, Vt::Key_ScrollLock, Plain, 0, 0},
    {KEY_SCROLLLOCK, None, Vt::Key_ScrollLock, Alt, 0, 0},
    {KEY_KP7, '7', Keypad | '7', Plain, 0, 0},
    {KEY_KP8, '8', Keypad | '8', Plain, 0, 0},
    {KEY_KP9, '9', Keypad | '9', Plain, 0, 0},
    {KEY_KPMINUS, '-', Keypad | '-', Plain, 0, 0},
    {KEY_KP4, '4', Keypad | '4', Plain, 0, 0},
    {KEY_KP5, '5', Keypad | '5', Plain, 0, 0},
    {KEY_KP6, '6', Keypad | '6', Plain, 0, 0},
    {KEY_KPPLUS, '+', Keypad | '+', Plain, 0, 0},
    {KEY_KP1, '1', Keypad | '1', Plain, 0, 0},
    {KEY_KP2, '2', Keypad | '2', Plain, 0, 0},
    {KEY_KP3, '3', Keypad | '3', Plain, 0, 0},
    {KEY_KP0, '0', Keypad | '0', Plain, 0, 0},
    {KEY_KPDOT, '.', Keypad | '.', Plain, 0, 0},
    {KEY_KPDOT, None, Vt::Key_Escape, ControlAltGr, SystemKey, SpecialReboot},
    {KEY_KPDOT, None, Vt::Key_Escape, ControlAlt, SystemKey, SpecialReboot},
    {KEY_102ND, '<', '<', Plain, 0, 0},
    {KEY_102ND, '>', '>', Shift, 0, 0},
    {KEY_102ND, '|', '|', AltGr, 0, 0},
    {KEY_F11, None, fn(11), Plain, 0, 0},
    {KEY_F11, None, fn(23), Shift, 0, 0},
    {KEY_F11, None, fn(35), Control, 0, 0},
    {KEY_F11, None, Vt::Key_Escape, ControlAlt, SystemKey, console(10)},
    {KEY_F12, None, fn(12), Plain, 0, 0},
    {KEY_F12, None, fn(24), Shift, 0, 0},
    {KEY_F12, None, Vt::Key_Escape, ControlAlt, SystemKey, console(11)},
    {KEY_KPENTER, None, Keypad | Vt::Key_Enter, Plain, 0, 0},
    {KEY_RIGHTCTRL, None, Vt::Key_Control, Plain, Modifier, ModControlBit},
    {KEY_KPSLASH, '/', Keypad | '/', Plain, 0, 0},
    {KEY_SYSRQ, '\\', Ctrl | '\\', Plain, 0, 0},
    {KEY_RIGHTALT, None, Vt::Key_AltGr, Plain, Modifier, ModAltGrBit},
    {KEY_HOME, None, Vt::Key_Home, Plain, 0, 0},
    {KEY_UP, None, Vt::Key_Up, Plain, 0, 0},
    {KEY_PAGEUP, None, Vt::Key_PageUp, Plain, 0, 0},
    {KEY_LEFT, None, Vt::Key_Left, Plain, 0, 0},
    {KEY_LEFT, None, Vt::Key_Escape, ControlAlt, SystemKey, SpecialConsolePrevious},
    {KEY_RIGHT, None, Vt::Key_Right, Plain, 0, 0},
    {KEY_RIGHT, None, Vt::Key_Escape, ControlAlt, SystemKey, SpecialConsoleNext},
    {KEY_END, None, Vt::Key_End, Plain, 0, 0},
    {KEY_DOWN, None, Vt::Key_Down, Plain, 0, 0},
    {KEY_PAGEDOWN, None, Vt::Key_PageDown, Plain, 0, 0},
    {KEY_INSERT, None, Vt::Key_Insert, Plain, 0, 0},
    {KEY_DELETE, None, Vt::Key_Delete, Plain, 0, 0},
    {KEY_DELETE, None, Vt::Key_Escape, ControlAltGr, SystemKey, SpecialReboot},
    {KEY_DELETE, None, Vt::Key_Escape, ControlAlt, SystemKey, SpecialReboot},
    {KEY_MUTE, None, Vt::Key_VolumeMute, Plain, 0, 0},
    {KEY_VOLUMEDOWN, None, Vt::Key_VolumeDown, Plain, 0, 0},
    {KEY_VOLUMEUP, None, Vt::Key_VolumeUp, Plain, 0, 0},
    {KEY_POWER, None, Vt::Key_PowerOff, Plain, 0, 0},
    {KEY_PAUSE, None, Vt::Key_Pause, Plain, 0, 0},
    {KEY_STOP, None, Vt::Key_Stop, Plain, 0, 0},
    {KEY_SETUP, None, Vt::Key_Settings, Plain, 0, 0},
    {KEY_RECORD, None, Vt::Key_MediaRecord, Plain, 0, 0},
    // Rewind stands before Play/Pause, and Exit after Clear, although their key codes are the other way round.
    {KEY_REWIND, None, Vt::Key_AudioRewind, Plain, 0, 0},
    {KEY_PLAYPAUSE, None, Vt::Key_MediaTogglePlayPause, Plain, 0, 0},
    {KEY_PLAY, None, Vt::Key_MediaPlay, Plain, 0, 0},
    {KEY_FASTFORWARD, None, Vt::Key_AudioForward, Plain, 0, 0},
    {KEY_CANCEL, None, Vt::Key_Cancel, Plain, 0, 0},
    {KEY_MICMUTE, None, Vt::Key_MicMute, Plain, 0, 0},
    {KEY_SELECT, None, Vt::Key_Select, Plain, 0, 0},
    {KEY_CLEAR, None, Vt::Key_Clear, Plain, 0, 0},
    {KEY_EXIT, None, Vt::Key_Exit, Plain, 0, 0},
    {KEY_INFO, None, Vt::Key_Info, Plain, 0, 0},
    {KEY_PROGRAM, None, Vt::Key_Guide, Plain, 0, 0},
    {KEY_CALENDAR, None, Vt::Key_Calendar, Plain, 0, 0},
    {KEY_RED, None, Vt::Key_Red, Plain, 0, 0},
    {KEY_GREEN, None, Vt::Key_Green, Plain, 0, 0},
    {KEY_YELLOW, None, Vt::Key_Yellow, Plain, 0, 0},
    {KEY_BLUE, None, Vt::Key_Blue, Plain, 0, 0},
    {KEY_CHANNELUP, None, Vt::Key_ChannelUp, Plain, 0, 0},
    {KEY_CHANNELDOWN, None, Vt::Key_ChannelDown, Plain, 0, 0},
};
constexpr int otherKeyRecordCount = int(std::size(otherKeyRecords));
// 196 + 26 * 16 = 612. Adding or removing a record therefore needs a new BuiltinKeymapSize as
// well. If that size were too large, the last slots would stay zero-filled and pass for records.
// The check covers the number of records, not their order.
static_assert(otherKeyRecordCount + Letters::letterKeyCount * Letters::recordsPerLetter == BuiltinKeymapSize);

// A function can't return a plain array, so the array travels inside a struct.
struct KeymapArray {
    KeymapEntry records[BuiltinKeymapSize];
};

// Each letter key's block goes in front of the first other key with a higher
// key code; the letters lie in the part of the table that is in ascending order.
constexpr KeymapArray assembleKeymap()
{
    KeymapArray table{};
    // The next free slot, shared by the loop and the lambda, which captures it by reference.
    // KEY_ESC takes slot 0, the block of Q slots 44 to 59, and KEY_LEFTBRACE begins at 204; at the
    // end it stands at 612.
    int out = 0;
    // Moves only forward, so a letter's block is written once, however many other records follow.
    // That needs letterKeys in ascending order: a letter with too high a code would hold back
    // those behind it.
    int nextLetter = 0;
    const auto emitLettersBelow = [&](int keycode) {
        // The count is tested first, so that letterKeys isn't read past its end once M is out. For
        // KEY_LEFTBRACE (26) the loop runs from Q (16) to P (25) and stops at A (30).
        while (nextLetter < Letters::letterKeyCount && Letters::letterKeys[nextLetter].keycode < keycode) {
            // Counting from 0 to 15 keeps the block in ascending order of modifiers. For Q, record
            // 0 types 'q', record 1 types 'Q', and record 4 has 'q' with the control flag on key
            // 'Q'.
            for (int modifiers = 0; modifiers < Letters::recordsPerLetter; ++modifiers)
                table.records[out++] = Letters::letterRecord(Letters::letterKeys[nextLetter], uint8_t(modifiers));
            ++nextLetter;
        }
    };
    for (const KeymapEntry &record : otherKeyRecords) {
        // Has to come before the copy, or the letters would land behind the first record of the
        // higher key and split its block. For the further records of that key it adds nothing. The
        // lower key codes late in the table do no harm either, as all letters are out by then.
        emitLettersBelow(record.keycode);
        table.records[out++] = record;
    }
    // Above every 16-bit key code, so it takes whatever letters are left. KEY_COMMA (51) has
    // already brought out M (50), so at present there are none; the call keeps the merge complete
    // should the other keys end below a letter.
    emitLettersBelow(0x10000);
    return table;
}

// As a constexpr object it must be computed by the compiler, which rejects a write past the end of
// the array. It also gives the records static storage, which the reference below depends on.
constexpr KeymapArray assembledKeymap = assembleKeymap();

} // namespace

// Binds to the array without copying it. The size is part of the type, so a user can take
// std::size of it as of a plain array. The binding is a constant initialisation, so static objects
// elsewhere can use the table while they are being set up.
const KeymapEntry (&builtinKeymap)[BuiltinKeymapSize] = assembledKeymap.records;

// Runs of one first character, in table order. Pairs that occur twice keep the
// result of their earlier record, since a lookup stops at the first match.
const ComposeEntry builtinComposeTable[] = {
    {'`', 'A', u'À'}, {'`', 'a', u'à'},
    {'\'', 'A', u'Á'}, {'\'', 'a', u'á'},
    {'^', 'A', u'Â'}, {'^', 'a', u'â'},
    {'~', 'A', u'Ã'}, {'~', 'a', u'ã'},
    {'"', 'A', u'Ä'}, {'"', 'a', u'ä'},
    {'-', 'a', u'ª'}, {'-', 'A', u'ª'},
    {'O', 'A', u'Å'},
    {'o', 'a', u'å'},
    {'0', 'A', u'Å'}, {'0', 'a', u'å'},
    {'A', 'A', u'Å'},
    {'a', 'a', u'å'},
    {u'°', 'A', u'Å'}, {u'°', 'a', u'å'},
    {'A', 'E', u'Æ'},
    {'a', 'e', u'æ'},
    {',', 'C', u'Ç'}, {',', 'c', u'ç'},
    {'^', 'C', u'Ç'}, {'^', 'c', u'ç'},
    {'`', 'E', u'È'}, {'`', 'e', u'è'},
    {'\'', 'E', u'É'}, {'\'', 'e', u'é'},
    {'^', 'E', u'Ê'}, {'^', 'e', u'ê'},
    {'"', 'E', u'Ë'}, {'"', 'e', u'ë'},
    {'`', 'I', u'Ì'}, {'`', 'i', u'ì'},
    {'\'', 'I', u'Í'}, {'\'', 'i', u'í'},
    {'^', 'I', u'Î'}, {'^', 'i', u'î'},
    {'"', 'I', u'Ï'}, {'"', 'i', u'ï'},
    {'-', 'D', u'Ð'}, {'-', 'd', u'ð'},
    {'^', 'D', u'Ð'}, {'^', 'd', u'ð'},
    {'~', 'N', u'Ñ'}, {'~', 'n', u'ñ'},
    {'^', 'N', u'Ñ'}, {'^', 'n', u'ñ'},
    {'`', 'O', u'Ò'}, {'`', 'o', u'ò'},
    {'\'', 'O', u'Ó'}, {'\'', 'o', u'ó'},
    {'^', 'O', u'Ô'}, {'^', 'o', u'ô'},
    {'~', 'O', u'Õ'}, {'~', 'o', u'õ'},
    {'"', 'O', u'Ö'}, {'"', 'o', u'ö'},
    {'/', 'O', u'Ø'}, {'/', 'o', u'ø'},
    {'-', 'o', u'º'}, {'-', 'O', u'º'},
    {'`', 'U', u'Ù'}, {'`', 'u', u'ù'},
    {'\'', 'U', u'Ú'}, {'\'', 'u', u'ú'},
    {'^', 'U', u'Û'}, {'^', 'u', u'û'},
    {'"', 'U', u'Ü'}, {'"', 'u', u'ü'},
    {'\'', 'Y', u'Ý'}, {'\'', 'y', u'ý'},
    {'T', 'H', u'Þ'},
    {'t', 'h', u'þ'},
    {'s', 's', u'ß'},
    {'"', 'y', u'ÿ'},
    {'s', 'z', u'ß'},
    {'n', 'n', u'ñ'}, {'n', 'h', u'ñ'},
    {'N', 'Y', u'Ñ'}, {'N', 'N', u'Ñ'}, {'N', 'H', u'Ñ'}, {'N', 'y', u'Ñ'}, {'N', 'n', u'Ñ'}, {'N', 'h', u'Ñ'},
    {'-', 'L', u'£'},
    {'<', '<', u'«'},
    {'>', '>', u'»'},
    {'?', '?', u'¿'},
    {'^', '?', u'¿'},
    {'!', '!', u'¡'},
    {'^', '!', u'¡'}, {'^', '1', u'¹'}, {'^', '2', u'²'}, {'^', '3', u'³'},
    {'+', '-', u'±'},
    {'c', '=', u'¢'}, {'c', '/', u'¢'},
    {'/', 'c', u'¢'},
    {'-', 'c', u'¢'}, {'-', 'C', u'¢'},
    {'L', '=', u'£'},
    {'-', 'L', u'£'}, {'-', 'l', u'£'},
    {'^', '*', u'×'}, {'^', 'x', u'×'},
    {'x', 'x', u'×'},
    {'^', '.', u'·'},
    {'.', '.', u'·'},
    {'^', '/', u'÷'}, {'^', ':', u'÷'},
    {'-', ':', u'÷'},
    {':', '-', u'÷'},
    {'Y', '=', u'¥'},
    {'-', 'Y', u'¥'}, {'-', 'l', u'¥'},
    {'(', 'c', u'©'},
    {'"', 'c', u'©'},
    {'-', 'a', u'ª'}, {'-', 'A', u'ª'}, {'-', 'o', u'º'}, {'-', 'O', u'º'},
    {'(', 'r', u'®'},
    {'"', 'r', u'®'},
    {'m', 'u', u'µ'},
    {'1', '4', u'Œ'}, {'1', '2', u'œ'},
    {'3', '4', u'Ÿ'},
    {'e', '=', u'€'},
    {'-', 'e', u'€'}, {'-', 'E', u'€'},
    {'v', 'S', u'Š'},
    {'^', 'S', u'Š'},
    {'v', 's', u'š'},
    {'^', 's', u'š'},
    {'v', 'Z', u'Ž'},
    {'^', 'Z', u'Ž'},
    {'v', 'z', u'ž'},
    {'^', 'z', u'ž'},
    {'O', 'E', u'Œ'}, {'O', 'e', u'Œ'},
    {'o', 'e', u'œ'},
    {'"', 'Y', u'Ÿ'},
    {'i', 'j', u'ÿ'},
    {'I', 'J', u'Ÿ'},
};

} // namespace VKeymap

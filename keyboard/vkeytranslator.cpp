#include "vkeytranslator.h"

#include <algorithm>
#include <array>

#include "vcoreapplication.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vinputlogging.h"
#include "vnamespace.h"
#include "vstring.h"
#include "vwindowsysteminterface.h"

using namespace VKeymap;

namespace {

constexpr uint32_t KeyLockFirst = Vt::Key_CapsLock;  // Caps, Num and Scroll Lock in a row

// The framework flags that the modifier bits stand for; AltGr has none.
constexpr uint32_t modifierFlags(uint8_t bits)
{
    uint32_t flags = 0;
    if (bits & (ModShiftBit | ModShiftExtraBitA | ModShiftExtraBitB))
        flags |= Vt::ShiftModifier;
    if (bits & (ModControlBit | ModControlExtraBitA | ModControlExtraBitB))
        flags |= Vt::ControlModifier;
    if (bits & ModAltBit)
        flags |= Vt::AltModifier;
    return flags;
}

// The same for every combination, looked up twice per key event.
constexpr auto modifierFlagsTable = [] {
    std::array<uint32_t, 256> table{};
    for (unsigned bits = 0; bits < table.size(); ++bits)
        table[bits] = modifierFlags(uint8_t(bits));
    return table;
}();

uint32_t frameworkModifiers(uint8_t bits)
{
    return modifierFlagsTable[bits];
}

// What a keypad digit or decimal point stands for while Num Lock is off; 0 for other keys.
uint32_t keypadNavigationKey(uint16_t keycode)
{
    switch (keycode) {
    case 71: return Vt::Key_Home;      // KEY_KP7
    case 72: return Vt::Key_Up;        // KEY_KP8
    case 73: return Vt::Key_PageUp;    // KEY_KP9
    case 75: return Vt::Key_Left;      // KEY_KP4
    case 76: return Vt::Key_Clear;     // KEY_KP5
    case 77: return Vt::Key_Right;     // KEY_KP6
    case 79: return Vt::Key_End;       // KEY_KP1
    case 80: return Vt::Key_Down;      // KEY_KP2
    case 81: return Vt::Key_PageDown;  // KEY_KP3
    case 82: return Vt::Key_Insert;    // KEY_KP0
    case 83: return Vt::Key_Delete;    // KEY_KPDOT
    default: return 0;
    }
}

VKeyTranslator::KeyAction systemRequest(uint16_t special)
{
    switch (special) {
    case SpecialConsoleNext:
        return VKeyTranslator::ConsoleNext;
    case SpecialConsolePrevious:
        return VKeyTranslator::ConsolePrevious;
    case SpecialReboot:
        return VKeyTranslator::RebootRequest;
    default:
        if (special >= SpecialConsoleFirst && special <= SpecialConsoleLast)
            return VKeyTranslator::KeyAction(VKeyTranslator::ConsoleSwitch + (special - SpecialConsoleFirst));
        return VKeyTranslator::NoAction;  // zap is handled by the caller; other values do nothing
    }
}

} // namespace

VKeyTranslator::VKeyTranslator()
    : m_trace(&keymapCategory()), m_inputDeviceManager(VGuiApplicationPrivate::inputDeviceManager())
{
    setTables(builtinKeymap, BuiltinKeymapSize, builtinComposeTable, BuiltinComposeTableSize);
}

void VKeyTranslator::setTables(const KeymapEntry *keymap, int32_t keymapSize, const ComposeEntry *composeTable,
                               int32_t composeTableSize)
{
    m_keymap = keymap;
    m_keymapSize = keymapSize;
    m_composeTable = composeTable;
    m_composeTableSize = composeTableSize;

    m_keycodeStart.clear();
    m_recordsByKeycode.clear();
    if (!keymap || keymapSize <= 0)
        return;

    // Counting sort by key code; it keeps table order within one key code.
    uint16_t highest = 0;
    for (int32_t i = 0; i < keymapSize; ++i)
        highest = std::max(highest, keymap[i].keycode);
    m_keycodeStart.assign(size_t(highest) + 2, 0);
    for (int32_t i = 0; i < keymapSize; ++i)
        ++m_keycodeStart[size_t(keymap[i].keycode) + 1];
    for (size_t c = 1; c < m_keycodeStart.size(); ++c)
        m_keycodeStart[c] += m_keycodeStart[c - 1];
    m_recordsByKeycode.resize(size_t(keymapSize));
    std::vector<uint32_t> next(m_keycodeStart.begin(), m_keycodeStart.end() - 1);
    for (int32_t i = 0; i < keymapSize; ++i)
        m_recordsByKeycode[next[keymap[i].keycode]++] = uint32_t(i);
}

// Inlined into translateKey(): it runs for every key event.
inline VKeyTranslator::KeyRecords VKeyTranslator::lookup(uint16_t keycode, uint8_t modifiers) const
{
    KeyRecords found;
    if (size_t(keycode) + 1 >= m_keycodeStart.size())
        return found;

    // The lookup modifiers differ between letter records (Caps Lock inverts
    // Shift) and the others; the language lock inverts AltGr for both.
    const uint8_t otherModifiers = languageLock ? uint8_t(modifiers ^ ModAltGrBit) : modifiers;
    const uint8_t letterModifiers = locks[0] ? uint8_t(otherModifiers ^ ModShiftBit) : otherModifiers;

    // Records of other key codes change nothing in a scan of the whole table,
    // so visiting only this key code's records, in table order, and stopping
    // where the scan stops finds the same two records.
    const uint32_t end = m_keycodeStart[size_t(keycode) + 1];
    for (uint32_t at = m_keycodeStart[keycode]; at < end; ++at) {
        const uint32_t index = m_recordsByKeycode[at];
        const KeymapEntry &record = m_keymap[index];
        if (record.modifiers == 0)
            found.plain = int32_t(index);
        const uint8_t lookup = (record.flags & Letter) ? letterModifiers : otherModifiers;
        if (lookup == record.modifiers)
            found.withModifiers = int32_t(index);
        if (found.plain >= 0 && found.withModifiers >= 0)
            break;
    }
    return found;
}

VKeyTranslator::KeyRecords VKeyTranslator::findRecords(uint16_t keycode, uint8_t modifiers) const
{
    return lookup(keycode, modifiers);
}

bool VKeyTranslator::composeStartsWith(uint16_t first) const
{
    for (int32_t i = 0; i < m_composeTableSize; ++i) {
        if (m_composeTable[i].first == first)
            return true;
    }
    return false;
}

uint16_t VKeyTranslator::composeResult(uint16_t first, uint16_t second) const
{
    for (int32_t i = 0; i < m_composeTableSize; ++i) {
        if (m_composeTable[i].first == first && m_composeTable[i].second == second)
            return m_composeTable[i].result;
    }
    return NoCharacter;
}

// deliverKey()'s body, inlined into translateKey(): it runs for every key event.
[[gnu::always_inline]] inline void VKeyTranslator::deliver(uint16_t keycode, uint16_t unicode, uint32_t key,
                                                           uint32_t modifiers, bool pressed, bool autorepeat)
{
    // The process's one device manager, fetched once: it is never destroyed.
    if (!autorepeat)
        m_inputDeviceManager->setKeyboardModifiers(frameworkModifiers(modifierState));

    // A one-character text lives inside the string object: no allocation per key.
    VString &text = m_text;
    if (unicode != NoCharacter)
        text.setChar(char16_t(unicode));
    else
        text.clear();

    VWindowSystemInterface::handleExtendedKeyEvent(nullptr, pressed ? VEventType::KeyPress : VEventType::KeyRelease,
                                                   static_cast<int>(key), modifiers, uint32_t(keycode) + 8, 0,
                                                   modifiers, text, autorepeat, 1, true);
}

VKeyTranslator::KeyAction VKeyTranslator::translateKey(uint16_t keycode, bool pressed, bool autorepeat)
{
    const bool firstPress = pressed && !autorepeat;
    const VLoggingCategory &trace = *m_trace;

    // 1, 2: lookup, with S the modifiers held on entry.
    uint8_t held = modifierState;
    const KeyRecords found = lookup(keycode, held);
    const KeymapEntry *withModifiers = found.withModifiers >= 0 ? &m_keymap[found.withModifiers] : nullptr;
    if (withModifiers && locks[0] && (withModifiers->flags & Letter))
        held ^= ModShiftBit;

    vCDebugF(trace,
             "Processing key event: keycode=%3d, modifiers=%02x pressed=%d, autorepeat=%d  |  plain=%d, withmod=%d, "
             "size=%d",
             int(keycode), unsigned(held), int(pressed), int(autorepeat), int(found.plain),
             int(found.withModifiers), int(m_keymapSize));

    if (found.plain < 0 && !withModifiers) {
        vCDebugF(trace, "Could not find a suitable mapping for keycode: %3d, modifiers: %02x",
                 int(keycode), unsigned(held));
        return NoAction;
    }

    const KeymapEntry &entry = withModifiers ? *withModifiers : m_keymap[found.plain];
    uint16_t unicode = entry.unicode;
    uint32_t key = entry.key;
    KeyAction result = NoAction;

    // 6: the kind of key.
    if ((entry.flags & Modifier) && entry.special != 0) {
        const uint8_t bits = uint8_t(entry.special & 0xff);
        if (pressed)
            modifierState |= bits;
        else
            modifierState &= uint8_t(~bits);
    } else if (key >= KeyLockFirst && key <= Vt::Key_ScrollLock) {
        if (firstPress) {
            static constexpr KeyAction offAction[] = {CapsOff, NumOff, ScrollOff};
            static constexpr KeyAction onAction[] = {CapsOn, NumOn, ScrollOn};
            const size_t lock = key - KeyLockFirst;
            const bool wasOn = locks[lock] == 1;
            locks[lock] = locks[lock] ? 0 : 1;
            result = wasOn ? offAction[lock] : onAction[lock];
        }
    } else if ((entry.flags & SystemKey) && entry.special != 0 && firstPress) {
        if (entry.special == SpecialZap) {
            if (!noZap)
                VCoreApplication::quit();
            return NoAction;
        }
        return systemRequest(entry.special);
    } else if (key == Vt::Key_Multi_key && composeEnabled) {
        if (firstPress)
            composeState = 2;
        return NoAction;
    } else if ((entry.flags & DeadKey) && composeEnabled) {
        if (!firstPress)
            return NoAction;
        if (composeState == 1 && deadUnicode == unicode) {
            // The pending dead key again: type its own character.
            composeState = 0;
            key = Vt::Key_unknown;
        } else {
            if (unicode == NoCharacter)
                return NoAction;
            deadUnicode = unicode;
            composeState = 1;
            return NoAction;
        }
    }

    // 7: the held modifiers' flags, unless the record found brings flags of its own.
    if (!(withModifiers && (withModifiers->key & Vt::KeyboardModifierMask)))
        key |= frameworkModifiers(held);

    // 8: compose processing.
    const bool composing = firstPress && !(entry.flags & Modifier);
    if (composing && composeState == 2) {
        if (unicode != NoCharacter && composeStartsWith(unicode)) {
            deadUnicode = unicode;
            composeState = 1;
            return result;
        }
        composeState = 0;
    }
    bool composed = false;
    if (composing && composeState == 1) {
        // The pressed key's own character is not typed, but the composed one,
        // or the pending one when the pair composes to nothing.
        uint16_t character = deadUnicode;
        if (unicode != NoCharacter) {
            const uint16_t match = composeResult(deadUnicode, unicode);
            if (match != NoCharacter)
                character = match;
        }
        unicode = character;
        composeState = 0;
        composed = true;
    }

    // 9, 10: the key code part and the modifier part.
    uint32_t keyCode = composed ? uint32_t(Vt::Key_unknown) : key & Vt::KeyCodeMask;
    const uint32_t keyModifiers = composed ? 0 : key & Vt::KeyboardModifierMask;
    vCDebugF(trace, "Processing: uni=%04x, vesk=%08x, veskmod=%08x", unsigned(unicode), unsigned(keyCode),
             unsigned(keyModifiers));

    // 11, 12: the keypad navigates while Num Lock is off; Shift+Tab is Backtab.
    // A composed character is posted as it is: neither concerns it.
    if (!composed) {
        const uint32_t navigation = keypadNavigationKey(keycode);
        if (!locks[1] && (key & Vt::KeypadModifier) && navigation != 0) {
            unicode = NoCharacter;
            keyCode = navigation;
        } else if (keyCode == Vt::Key_Tab && (key & Vt::ShiftModifier)) {
            keyCode = Vt::Key_Backtab;
        }
    }

    deliver(keycode, unicode, keyCode, keyModifiers, pressed, autorepeat);
    return result;
}

void VKeyTranslator::deliverKey(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed,
                                bool autorepeat)
{
    deliver(keycode, unicode, key, modifiers, pressed, autorepeat);
}


/*
 * Turns the tables of a console keymap into key records, compose records and a list of what the
 * format cannot express. For each key code, Conversion works out what the key must type under the
 * reachable modifier combinations, with and without Caps Lock, writes records for those levels,
 * checks them through the lookup of VKeymapIndex and drops the ones that make no difference. The
 * constructor settles the reachable combinations and the kind of Caps Lock first, since the later
 * steps build on both. Records of the built-in keymap are merged in after the console's own, and
 * the limits noted on the way are collected last.
 */
#include "vconsolekeymapconversion.h"

#include <linux/input-event-codes.h>
#include <linux/keyboard.h>

#include <algorithm>
#include <array>
#include <optional>

#include "vkeymapindex.h"
#include "vnamespace.h"
#include "vstring.h"

using namespace VKeymap;

namespace {

// Types from here on are Unicode characters (code point ^ 0xf000).
constexpr unsigned FirstUnicodeType = KT_BRL + 1;
// A level with one of these bits held counts as a Control level in shortcut() and
// typedCharacter().
constexpr uint8_t ControlBits = ModControlBit | ModControlExtraBitA | ModControlExtraBitB;

// The character the kernel gives each dead key (KT_DEAD), which its accent
// table composes with, and its framework key: the framework numbers dead keys
// like XKB's dead keysyms, whose order differs from the kernel's.
struct ConsoleDeadKey {
    char16_t character;
    uint8_t frameworkOffset;  // from Vt::Key_Dead_Grave
};
// The low byte of a KT_DEAD symbol is the index here, so the entries must stay in the kernel's
// order: value 4, the diaeresis, gives '"' and offset 0x07.
constexpr std::array<ConsoleDeadKey, NR_DEAD> deadKeys = {{
    {'`', 0x00}, {'\'', 0x01}, {'^', 0x02}, {'~', 0x03}, {'"', 0x07}, {',', 0x0b}, {'_', 0x04},
    {'U', 0x05}, {'.', 0x06},  {'*', 0x08}, {'=', 0x09}, {'c', 0x0a}, {'k', 0x0c}, {'i', 0x0d},
    {'#', 0x0e}, {'o', 0x0f},  {'!', 0x10}, {'?', 0x11}, {'+', 0x12}, {'-', 0x13}, {')', 0x14},
    {'(', 0x15}, {':', 0x16},  {'n', 0x1d}, {';', 0x1e}, {'$', 0x1f}, {'@', 0x3c},
}};

// What a console symbol makes a key do in the keymap format.
struct Typed {
    enum Kind {
        Record,    // the record's values
        Nothing,   // the console types nothing: a hole, a table not in use, a function the format lacks
        Fallback,  // what the key's plain record gives with the modifiers held
    };
    // A default Typed is Nothing, which is what the conversion functions return with {}.
    Kind kind = Nothing;
    uint16_t unicode = NoCharacter;
    uint32_t key = Vt::Key_unknown;
    uint8_t flags = 0;
    // For a Modifier record the mask of its modifier bit, for a SystemKey record the number of the
    // action.
    uint16_t special = 0;

    static Typed character(char16_t unicode, uint32_t key) { return {Record, unicode, key, 0, 0}; }
    static Typed named(uint32_t key, uint8_t flags = 0, uint16_t special = 0)
    {
        return {Record, NoCharacter, key, flags, special};
    }
    // System records share Key_Escape as their key; special tells them apart.
    static Typed system(uint16_t special) { return named(Vt::Key_Escape, SystemKey, special); }

    // Whether the two make the translator post the same (the Letter flag only decides where a record matches).
    bool typesAs(const Typed &other) const
    {
        // Two results of kind Nothing, or two of kind Fallback, are equal whatever their other
        // fields hold.
        return kind == other.kind &&
               (kind != Record || (unicode == other.unicode && key == other.key &&
                                   (flags & ~Letter) == (other.flags & ~Letter) && special == other.special));
    }
};

// Leaves out the control characters below 0x20, DEL and 0x80 to 0x9f. Zero is refused too, which
// plainCharacter() uses for symbols that are no character.
bool isPrintable(char32_t c)
{
    return c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0);
}

// A character's framework key: the character, a Latin letter in upper case.
uint32_t characterKey(char16_t c)
{
    // 'a' (0x61) becomes 0x41, while a letter outside a to z keeps its own code: 0xe9 stays 0xe9
    // here, and targetsOf() may replace it by the upper level's key.
    return c >= 'a' && c <= 'z' ? uint32_t(c - 0x20) : uint32_t(c);
}

// Gathers the limits by their text, in the order they first came up, so a limit noted from several
// places must be worded the same in each.
class Limits {
public:
    // Counted once per key; keycode 0 for what concerns no key.
    void note(const std::string &what, uint16_t keycode)
    {
        auto kind = std::find_if(m_limits.begin(), m_limits.end(),
                                 [&](const VConvertedConsoleKeymap::Limit &limit) { return limit.what == what; });
        if (kind == m_limits.end()) {
            // push_back() may move the elements, so the iterator is taken anew.
            m_limits.push_back({what, 0, {}});
            kind = m_limits.end() - 1;
        }
        // Comparing with the last key code is enough because keys are converted one after another
        // in ascending order, so repeats from several levels of one key are neighbours. With
        // keycode 0 there is no such check: three dropped compose records count as 3 and list no
        // key.
        if (keycode != 0 && !kind->keycodes.empty() && kind->keycodes.back() == keycode)
            return;
        ++kind->count;
        if (keycode != 0)
            kind->keycodes.push_back(keycode);
    }
    // Empties the collection into the result, so it is called once, after the last note.
    std::vector<VConvertedConsoleKeymap::Limit> take() { return std::move(m_limits); }

private:
    std::vector<VConvertedConsoleKeymap::Limit> m_limits;
};

// Holds the state of one conversion. It keeps a reference to the console keymap, which must
// outlive it, and convert() gives its limits away, so an object serves for one call.
class Conversion {
public:
    explicit Conversion(const VConsoleKeymap &console) : m_console(console)
    {
        // Bits that a key merely locks do not count as held; a lock matters here if
        // findCapsLockBit() takes it for Caps Lock.
        for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
            const uint16_t symbol = console.symbol(0, keycode);
            if (KTYP(symbol) == KT_SHIFT && KVAL(symbol) < 8)
                m_heldBits |= uint8_t(1u << KVAL(symbol));
            if (symbol == K_CAPS)
                m_capsLetters = true;
        }
        findCapsLockBit();
        // Held bits 0b101 (Shift and Control) give 0, 1, 4 and 5. Value 0 passes for every keymap
        // and comes first, so index 0 is the plain level, which keyRecords() relies on.
        for (unsigned modifiers = 0; modifiers < 256; ++modifiers) {
            if ((modifiers & ~unsigned(m_heldBits)) == 0)
                m_reachable.push_back(uint8_t(modifiers));
        }
    }

    VConvertedConsoleKeymap convert()
    {
        VConvertedConsoleKeymap converted;
        // Ascending key codes leave the records sorted by key, the order in which
        // addBuiltinByPosition() looks for its insertion points.
        for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
            const std::vector<KeymapEntry> records = keyRecords(uint16_t(keycode));
            converted.keymap.insert(converted.keymap.end(), records.begin(), records.end());
        }
        addBuiltinByPosition(converted.keymap);
        converted.composeTable = composeRecords();
        // Taken after composeRecords(), which still adds limits of its own.
        converted.limits = m_limits.take();
        return converted;
    }

private:
    bool hasCapsLock() const { return m_capsBit >= 0 || m_capsLetters; }

    // A lock of a modifier bit acts as Caps Lock when, on the keys it changes
    // at all, it mostly swaps the plain and Shift levels (the letters).
    void findCapsLockBit()
    {
        unsigned lockBits = 0;
        for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
            const uint16_t symbol = m_console.symbol(0, keycode);
            if (KTYP(symbol) == KT_LOCK && KVAL(symbol) < 8)
                lockBits |= 1u << KVAL(symbol);
        }
        for (int bit = 0; bit < 8 && m_capsBit < 0; ++bit) {
            const int lock = 1 << bit;
            // The test needs four tables: plain, Shift, and both again with the lock. For the
            // Shift bit itself lock and lock | 1 are the same table, so there would be no pair to
            // compare.
            if (!(lockBits & unsigned(lock)) || bit == KG_SHIFT || !m_console.inUse[size_t(lock)] ||
                !m_console.inUse[size_t(lock | 1)] || !m_console.inUse[1])
                continue;
            int changed = 0, swapped = 0;
            for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
                const uint16_t plain = m_console.symbol(0, keycode), shifted = m_console.symbol(1, keycode);
                const uint16_t lockedPlain = m_console.symbol(lock, keycode);
                const uint16_t lockedShifted = m_console.symbol(lock | 1, keycode);
                // Keys that the lock leaves alone, such as digits on many layouts, say nothing
                // about its nature and are not counted.
                if (lockedPlain == plain && lockedShifted == shifted)
                    continue;
                ++changed;
                swapped += plain != shifted && lockedPlain == shifted && lockedShifted == plain;
            }
            // At least half of the changed keys must swap: 26 swapped of 30 changed passes (52 >=
            // 30), 26 of 60 does not (52 < 60). Without swapped > 0 a lock that changes no key
            // would pass as 0 >= 0.
            if (swapped > 0 && 2 * swapped >= changed)
                m_capsBit = bit;
        }
    }

    // The symbol the console takes for keycode with modifiers held and Caps
    // Lock as given; none when that table is not in use.
    std::optional<uint16_t> consoleSymbol(uint16_t keycode, uint8_t modifiers, bool caps) const
    {
        unsigned table = modifiers;
        // With m_capsBit 3, modifiers 1 and Caps Lock on, the table is 1 | 8 = 9. A lock bit found
        // this way takes precedence over the Caps_Lock rule for letters below.
        if (caps && m_capsBit >= 0)
            table |= 1u << m_capsBit;
        if (!m_console.inUse[table])
            return std::nullopt;
        uint16_t symbol = m_console.symbol(int(table), keycode);
        // Caps_Lock takes the other Shift level for letters, where that table is in use.
        if (caps && m_capsBit < 0 && KTYP(symbol) == KT_LETTER && m_console.inUse[table ^ 1])
            symbol = m_console.symbol(int(table ^ 1), keycode);
        return symbol;
    }

    Typed typed(uint16_t keycode, uint8_t modifiers, bool caps)
    {
        std::optional<uint16_t> symbol = consoleSymbol(keycode, modifiers, caps);
        // Without a table the console types nothing, but still counts the
        // modifier keys held by their plain symbol.
        if (!symbol && KTYP(m_console.symbol(0, keycode)) == KT_SHIFT)
            symbol = m_console.symbol(0, keycode);
        // Runs for both Caps Lock states of each level and may note the same limit several times
        // for a key; Limits counts it once.
        return symbol ? typedSymbol(*symbol, keycode, modifiers) : Typed{};
    }

    // The plain level's character, for the shortcuts of Control.
    std::optional<char16_t> plainCharacter(uint16_t keycode)
    {
        // The XOR undoes the kernel's storage: 0xf061 gives 0x61, 'a', and 0xd0ac gives 0x20ac,
        // the euro sign. Symbols of other types leave c at 0 and so give no character.
        const uint16_t symbol = m_console.symbol(0, keycode);
        const unsigned type = KTYP(symbol);
        char32_t c = 0;
        if (type >= FirstUnicodeType)
            c = symbol ^ 0xf000;
        else if (type == KT_LATIN || type == KT_LETTER)
            c = KVAL(symbol);
        if (!isPrintable(c))
            return std::nullopt;
        return char16_t(c);
    }

    // A control character under Control on a key of a character posts the
    // letter it is the control character of, with Control (and Alt).
    std::optional<Typed> shortcut(char32_t c, uint16_t keycode, uint8_t modifiers)
    {
        // The plain character is required so that a key such as Tab, whose plain symbol is itself
        // the control character 0x09, is not taken for Control+I.
        const std::optional<char16_t> plain = plainCharacter(keycode);
        if (!(modifiers & ControlBits) || c < 0x01 || c > 0x1a || !plain)
            return std::nullopt;
        // Control+C types 0x03, and 'A' + 2 is 'C'. The record keeps the plain level's character
        // beside that key.
        uint32_t key = ('A' + (c - 1)) | Vt::ControlModifier;
        if (modifiers & ModAltBit)
            key |= Vt::AltModifier;
        return Typed::character(*plain, key);
    }

    Typed typedCharacter(char32_t c, uint16_t keycode, uint8_t modifiers)
    {
        // The order of the tests matters: a printable character is taken as it is even on a
        // Control level, then come the letter shortcuts, and the named keys below are left to
        // levels without Control.
        if (isPrintable(c)) {
            if (VString::isSurrogate(c)) {
                m_limits.note("surrogates, which are no characters", keycode);
                return {};
            }
            return Typed::character(char16_t(c), characterKey(char16_t(c)));
        }
        if (const std::optional<Typed> letter = shortcut(c, keycode, modifiers))
            return *letter;
        // Control with '[' types 0x1b, one above the shortcut range. Rather than becoming Escape,
        // it is left to the key's plain record with Control held.
        if (modifiers & ControlBits)
            return {Typed::Fallback};
        switch (c) {
        case 0x1b: return Typed::named(Vt::Key_Escape);
        case 0x09: return Typed::named(Vt::Key_Tab);
        case 0x08:
        case 0x7f: return Typed::named(Vt::Key_Backspace);
        case 0x0d: return Typed::named(Vt::Key_Return);
        default: m_limits.note("control characters without a framework key", keycode); return {};
        }
    }

    // Translates one console symbol by its type. A case that ends in break, such as a dead key or
    // a cursor value beyond its table, is noted as having no meaning and types nothing.
    Typed typedSymbol(uint16_t symbol, uint16_t keycode, uint8_t modifiers)
    {
        const unsigned type = KTYP(symbol);
        const uint8_t value = KVAL(symbol);
        if (type >= FirstUnicodeType)
            return typedCharacter(symbol ^ 0xf000, keycode, modifiers);
        switch (type) {
        case KT_LATIN:
        case KT_LETTER: return typedCharacter(value, keycode, modifiers);
        case KT_FN: return functionKey(value, keycode);
        case KT_SPEC: return specialKey(symbol, keycode);
        case KT_PAD: return keypadKey(value);
        case KT_DEAD:
            if (value < deadKeys.size())
                return Typed{Typed::Record, deadKeys[value].character,
                             Vt::Key_Dead_Grave + deadKeys[value].frameworkOffset, DeadKey, 0};
            break;
        // The low byte is the accent character itself, so there is no index into deadKeys and no
        // framework key to give.
        case KT_DEAD2: return Typed{Typed::Record, value, Vt::Key_unknown, DeadKey, 0};
        case KT_CONS:
            // Console numbers count from 0, so value 0 becomes SpecialConsoleFirst; larger values
            // than the special range holds are refused.
            if (value <= SpecialConsoleLast - SpecialConsoleFirst)
                return Typed::system(uint16_t(SpecialConsoleFirst + value));
            break;
        case KT_CUR: {
            // In the order of the kernel's KT_CUR values, 0 for down to 3 for up.
            static constexpr uint32_t cursor[4] = {Vt::Key_Down, Vt::Key_Left, Vt::Key_Right, Vt::Key_Up};
            if (value < 4)
                return Typed::named(cursor[value]);
            break;
        }
        case KT_SHIFT: return modifierKey(value, keycode);
        // On a Control level, value 0x03 gives 'C' with Control and Alt, the Alt added even when
        // the Alt bit is not among the modifiers. A printable value gives the bare character, and
        // other values leave the level to the plain record.
        case KT_META:
            // The console sends ESC before the character; the plugin posts the character with Alt held.
            if (const std::optional<Typed> letter = shortcut(value, keycode, modifiers))
                return Typed::character(letter->unicode, letter->key | Vt::AltModifier);
            return isPrintable(value) ? typedCharacter(value, keycode, modifiers) : Typed{Typed::Fallback};
        case KT_LOCK:
            // Without a lock bit m_capsBit is -1, which no value from 0 to 255 equals.
            if (value == m_capsBit)
                return Typed::named(Vt::Key_CapsLock);
            m_limits.note("locks of a modifier other than Caps Lock (layout groups among them): the tables without "
                          "the lock",
                          keycode);
            return {};
        case KT_SLOCK: m_limits.note("sticky modifiers", keycode); return {};
        case KT_ASCII: m_limits.note("character codes typed in digits", keycode); return {};
        default: break;
        }
        m_limits.note("console symbols without a meaning in the format", keycode);
        return {};
    }

    Typed functionKey(uint8_t value, uint16_t keycode)
    {
        // Values 0 to 19 are F1 to F20, 20 to 29 the editing keys and a few others, and F21 starts
        // again at 30: value 30 gives Key_F1 + 20, value 44 gives Key_F1 + 34.
        if (value < 20)
            return Typed::named(Vt::Key_F1 + value);
        if (value >= 30 && value < 30 + 15)  // F21 to F35
            return Typed::named(Vt::Key_F1 + 20 + (value - 30));
        switch (value) {
        // Console keymaps name the Home and End keys after the VT terminals' Find and Select.
        case KVAL(K_FIND): return Typed::named(Vt::Key_Home);
        case KVAL(K_INSERT): return Typed::named(Vt::Key_Insert);
        case KVAL(K_REMOVE): return Typed::named(Vt::Key_Delete);
        case KVAL(K_SELECT): return Typed::named(Vt::Key_End);
        case KVAL(K_PGUP): return Typed::named(Vt::Key_PageUp);
        case KVAL(K_PGDN): return Typed::named(Vt::Key_PageDown);
        case KVAL(K_PAUSE): return Typed::named(Vt::Key_Pause);
        default: break;
        }
        m_limits.note("function keys without a framework key (Macro, Help, Do, above F35)", keycode);
        return {};
    }

    Typed specialKey(uint16_t symbol, uint16_t keycode)
    {
        // The K_ constants hold the type as well, so the whole symbol is compared. A hole is a key
        // left empty on purpose and no limit, so it is not noted.
        switch (symbol) {
        case K_HOLE: return {};
        case K_ENTER: return Typed::named(Vt::Key_Return);
        case K_CAPS: return Typed::named(Vt::Key_CapsLock);
        case K_NUM:
        case K_BARENUMLOCK: return Typed::named(Vt::Key_NumLock);
        case K_HOLD: return Typed::named(Vt::Key_ScrollLock);
        case K_COMPOSE: return Typed::named(Vt::Key_Multi_key);
        case K_BOOT: return Typed::system(SpecialReboot);
        case K_DECRCONSOLE: return Typed::system(SpecialConsolePrevious);
        case K_INCRCONSOLE: return Typed::system(SpecialConsoleNext);
        default: break;
        }
        m_limits.note("console functions (the last console, scrolling, Show_Registers, Caps_On, SAK ...)", keycode);
        return {};
    }

    static Typed keypadKey(uint8_t value)
    {
        // Indexed by the KT_PAD value: 10 is '+', 16 is '.'. The '\r' at 14 holds the place of
        // Enter, which is answered before the lookup.
        static constexpr char16_t characters[] = u"0123456789+-*/\r,.\u00b1()";
        if (value == KVAL(K_PENTER))
            return Typed::named(uint32_t(Vt::KeypadModifier) | Vt::Key_Enter);
        // The array also holds the string's terminating zero, so 21 elements make 20 valid values.
        if (value >= std::size(characters) - 1)
            return {};
        return Typed::character(characters[value], uint32_t(Vt::KeypadModifier) | characters[value]);
    }

    Typed modifierKey(uint8_t bit, uint16_t keycode)
    {
        // Indexed by modifier bit. Bits 4 and 5 are further Shift keys and 6 and 7 further Control
        // keys; they share a framework key, while special keeps the bit itself, such as 0x40 for
        // bit 6.
        static constexpr uint32_t keys[8] = {Vt::Key_Shift, Vt::Key_AltGr, Vt::Key_Control, Vt::Key_Alt,
                                             Vt::Key_Shift, Vt::Key_Shift, Vt::Key_Control, Vt::Key_Control};
        if (bit < 8)
            return Typed::named(keys[bit], Modifier, uint16_t(1u << bit));
        m_limits.note("Caps Lock held as a modifier (CapsShift)", keycode);
        return {};
    }

    // What the key must type under each reachable modifiers value, without
    // and with Caps Lock; a pair of Shift levels that Caps Lock swaps is
    // marked Letter, its key code the upper level's character.
    struct Targets {
        std::vector<Typed> plain;     // by index into m_reachable
        std::vector<Typed> withCaps;  // the same
        std::vector<bool> letter;
    };

    Targets targetsOf(uint16_t keycode)
    {
        Targets targets;
        for (const uint8_t modifiers : m_reachable) {
            targets.plain.push_back(typed(keycode, modifiers, false));
            // Without Caps Lock in the console keymap, the key must type the same in both states,
            // so the plain result is copied.
            targets.withCaps.push_back(hasCapsLock() ? typed(keycode, modifiers, true) : targets.plain.back());
        }
        targets.letter.assign(m_reachable.size(), false);
        for (size_t lower = 0; lower < m_reachable.size(); ++lower) {
            if (m_reachable[lower] & ModShiftBit)
                continue;
            // When no key holds Shift the upper level is not reachable, and the lower one has no
            // partner.
            const size_t upper = reachableIndex(uint8_t(m_reachable[lower] | ModShiftBit));
            if (upper == m_reachable.size())
                continue;
            Typed &low = targets.plain[lower], &high = targets.plain[upper];
            // For 'a' and 'A' the two differ in character, and with Caps Lock the lower level
            // types 'A' and the upper 'a'. Two levels that type the same are no pair, since a swap
            // could not be seen.
            const bool swapped = low.kind == Typed::Record && high.kind == Typed::Record && !low.typesAs(high) &&
                                 targets.withCaps[lower].typesAs(high) && targets.withCaps[upper].typesAs(low);
            if (!swapped)
                continue;
            targets.letter[lower] = targets.letter[upper] = true;
            // For 0xe9 and 0xc9 all four results get the key 0xc9. The Caps Lock results must
            // change too, or satisfied() would compare the records with keys that they no longer
            // have. Dead keys and keys without a character keep their own.
            if (high.unicode != NoCharacter && !(high.flags & DeadKey)) {
                for (Typed *level : {&low, &high, &targets.withCaps[lower], &targets.withCaps[upper]})
                    level->key = high.key;
            }
        }
        return targets;
    }

    size_t reachableIndex(uint8_t modifiers) const
    {
        // Gives m_reachable.size() for a combination that cannot be held.
        return size_t(std::find(m_reachable.begin(), m_reachable.end(), modifiers) - m_reachable.begin());
    }

    static KeymapEntry recordOf(uint16_t keycode, const Typed &typed, uint8_t modifiers, bool letter)
    {
        return {keycode,      typed.unicode, typed.key, modifiers, uint8_t(typed.flags | (letter ? Letter : 0)),
                typed.special};
    }

    // Whether the records make the lookup of modifiers type want.
    static bool types(const std::vector<KeymapEntry> &records, const VKeymapIndex &index, uint16_t keycode,
                      uint8_t modifiers, bool caps, const Typed &want)
    {
        // The lookup answers with positions in records, so the index must have been built from
        // this same vector.
        const VKeymapIndex::Records found = index.find(keycode, modifiers, caps, false);
        const int32_t used = found.used();
        const KeymapEntry *record = used >= 0 ? &records[size_t(used)] : nullptr;
        switch (want.kind) {
        case Typed::Nothing:
            // Either no record is found or the found one is empty: no character, an unknown key
            // and none of the acting flags, as keyRecords() writes it to block a level.
            return !record || (record->unicode == NoCharacter && record->key == Vt::Key_unknown &&
                               !(record->flags & (DeadKey | Modifier | SystemKey)));
        case Typed::Fallback:
            // Right when no record is bound to these modifiers, or when the one that is does the
            // same as the plain record.
            return found.withModifiers < 0 ||
                   (found.plain >= 0 && asTyped(*record).typesAs(asTyped(records[size_t(found.plain)])));
        case Typed::Record: return record && asTyped(*record).typesAs(want);
        }
        return false;
    }

    static Typed asTyped(const KeymapEntry &record)
    {
        return {Typed::Record, record.unicode, record.key, record.flags, record.special};
    }

    // Which lookups, by index (caps * reachable + modifiers), the records get right.
    std::vector<bool> satisfied(const std::vector<KeymapEntry> &records, uint16_t keycode, const Targets &targets) const
    {
        // Built anew for each trial set, since dropping a record shifts the positions of those
        // after it.
        const VKeymapIndex index(records.data(), int32_t(records.size()));
        std::vector<bool> right;
        // The first half of the result is without Caps Lock: with four reachable values, entry 6
        // is Caps Lock on with m_reachable[2].
        for (const bool caps : {false, true}) {
            for (size_t at = 0; at < m_reachable.size(); ++at) {
                const Typed &want = caps ? targets.withCaps[at] : targets.plain[at];
                right.push_back(types(records, index, keycode, m_reachable[at], caps, want));
            }
        }
        return right;
    }

    std::vector<KeymapEntry> keyRecords(uint16_t keycode)
    {
        const Targets targets = targetsOf(keycode);
        std::vector<KeymapEntry> records;
        // One record per modifiers value that types something of its own, the plain one first.
        for (size_t at = 0; at < m_reachable.size(); ++at) {
            const Typed &want = targets.plain[at];
            // A level that types nothing gets an empty record when the plain level has one;
            // otherwise the lookup would fall back to the plain record and type its character.
            // Fallback levels get none, as the plain record is what they want.
            if (want.kind == Typed::Record)
                records.push_back(recordOf(keycode, want, m_reachable[at], targets.letter[at]));
            else if (want.kind == Typed::Nothing && at > 0 && targets.plain[0].kind == Typed::Record)
                records.push_back(recordOf(keycode, Typed::named(Vt::Key_unknown), m_reachable[at], false));
        }
        // No level gave a record, so the key counts as unconverted and may still receive records
        // from the built-in keymap.
        if (records.empty())
            return records;
        // Then without every record that the lookup does as well without: the
        // plain record serves the levels that type what it types.
        std::vector<bool> right = satisfied(records, keycode, targets);
        // Goes from the last record down to index 1: with four records it tries 3, 2 and 1, and
        // the first one stays. Working backwards keeps the positions still to be tried valid after
        // an erase.
        for (size_t i = records.size(); i-- > 1;) {
            std::vector<KeymapEntry> without = records;
            without.erase(without.begin() + std::ptrdiff_t(i));
            const std::vector<bool> rightWithout = satisfied(without, keycode, targets);
            bool asGood = true;
            // A record may go when no lookup that was right turns wrong; lookups that were wrong
            // before do not hold it back.
            for (size_t j = 0; j < right.size(); ++j)
                asGood = asGood && (rightWithout[j] || !right[j]);
            if (asGood) {
                records = std::move(without);
                right = rightWithout;
            }
        }
        // The first half of right covers the lookups without Caps Lock, the second those with it.
        // A failure in either is noted once for the key, and the records are kept as the nearest
        // match.
        if (std::find(right.begin(), right.begin() + std::ptrdiff_t(m_reachable.size()), false) !=
            right.begin() + std::ptrdiff_t(m_reachable.size()))
            m_limits.note("levels that no order of records types", keycode);
        if (std::find(right.begin() + std::ptrdiff_t(m_reachable.size()), right.end(), false) != right.end())
            m_limits.note("Caps Lock doing other than swapping a pair of Shift levels", keycode);
        return records;
    }

    // The zap combination is the plugin's own; keys without a symbol on the
    // console (media keys) keep what the built-in keymap gives them.
    static void addBuiltinByPosition(std::vector<KeymapEntry> &records)
    {
        // Filled before anything is inserted, so that a key with several built-in records gets
        // them all instead of being taken as converted after the first.
        std::array<bool, KEY_MAX + 1> converted{};
        for (const KeymapEntry &record : records)
            converted[record.keycode] = true;
        for (const KeymapEntry &record : builtinKeymap) {
            // The zap record goes in even on a key that the console defines; other built-in
            // records need a key without console records, and must have no character and be no
            // modifier, dead or system key.
            const bool zap = (record.flags & SystemKey) && record.special == SpecialZap;
            const bool unconverted = !converted[record.keycode] && record.unicode == NoCharacter &&
                                     !(record.flags & (Modifier | DeadKey | SystemKey));
            if (!zap && !unconverted)
                continue;
            // The built-in record replaces one with the same key and modifiers, so the two cannot
            // compete in the lookup.
            std::erase_if(records, [&](const KeymapEntry &r) {
                return r.keycode == record.keycode && r.modifiers == record.modifiers;
            });
            // Searched after the erase, which invalidates iterators. Inserting before the first
            // higher key code keeps the records sorted: key 15 goes between 14 and 16.
            const auto after = std::find_if(records.begin(), records.end(),
                                            [&](const KeymapEntry &r) { return r.keycode > record.keycode; });
            records.insert(after, record);
        }
    }

    std::vector<ComposeEntry> composeRecords()
    {
        std::vector<ComposeEntry> records;
        bool deadKeysUsed = false;
        // Dividing the position by 256 gives the table, so symbol 600 belongs to table 2. Tables
        // not in use are passed over, and the search ends at the first dead key.
        for (size_t i = 0; i < m_console.symbols.size() && !deadKeysUsed; ++i) {
            const unsigned type = KTYP(m_console.symbols[i]);
            deadKeysUsed = m_console.inUse[i / VConsoleKeymap::KeyCount] && (type == KT_DEAD || type == KT_DEAD2);
        }
        for (const VConsoleKeymap::Accent &accent : m_console.accents) {
            // Compose records hold 16-bit characters, so larger code points would be cut short by
            // the casts below.
            const auto bmp = [](char32_t c) { return c <= 0xffff && !VString::isSurrogate(c) && c != 0xffff; };
            if (!bmp(accent.diacritic) || !bmp(accent.base) || !bmp(accent.result)) {
                m_limits.note("compose records of characters outside the BMP", 0);
                continue;
            }
            records.push_back({uint16_t(accent.diacritic), uint16_t(accent.base), uint16_t(accent.result)});
        }
        // These two differences concern dead keys as such and no single key, so they are noted
        // once, with key code 0, and left out when the keymap has no dead key.
        if (deadKeysUsed) {
            m_limits.note("a dead key before a character it does not compose with: the console types both, the "
                          "keymap the accent alone",
                          0);
            m_limits.note("a dead key pressed twice: the console keeps the accent waiting, the keymap types it", 0);
        }
        return records;
    }

    const VConsoleKeymap &m_console;
    uint8_t m_heldBits = 0;            // the modifier bits some key holds
    int m_capsBit = -1;                // the lock bit that acts as Caps Lock
    bool m_capsLetters = false;        // a Caps_Lock key: letters take the other Shift level
    std::vector<uint8_t> m_reachable;  // every combination of the held bits, ascending
    Limits m_limits;
};

}  // namespace

VConvertedConsoleKeymap convertConsoleKeymap(const VConsoleKeymap &console)
{
    // The temporary lives until the end of this statement, within the lifetime of console, to
    // which it holds a reference.
    return Conversion(console).convert();
}

// The converted us layout against the built-in US tables: every key under
// every combination of Shift, AltGr, Control and Alt, with Caps Lock and Num
// Lock off and on, through one translator with each table. Where XKB's us and
// the built-in tables really differ, the case is listed below with the reason.

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "from_xkb.h"
#include "recording_receiver.h"
#include "vframeworkqueue.h"
#include "vkeytranslator.h"
#include "vlinuxkeynames.h"

namespace {

using namespace VKeymap;
using Lock = VKeyState::Lock;

// One point of the grid the test walks; both translators start from the same modifiers and locks,
// so any difference in their output comes from the tables.
struct Case {
    uint16_t keycode;
    uint8_t modifiers;
    VKeyState::Locks locks;
};

// A known difference: why, and which cases it covers.
struct KnownDifference {
    // Doubles as the entry's identity: the test collects these texts in a set and compares its
    // size with the list's, so two entries with the same wording would count as one and fail the
    // test.
    const char *why;
    // Sees the case alone, not the two outputs, so a covered case may differ in any way at all and
    // still pass. Keep each condition as narrow as its reason.
    std::function<bool(const Case &)> covers;
};

// The scan goes on past records of the key that lack the flag, so one flagged record is enough. A
// keycode without records is no letter.
bool isBuiltinLetter(uint16_t keycode)
{
    for (const KeymapEntry &record : builtinKeymap) {
        if (record.keycode == keycode && (record.flags & Letter))
            return true;
    }
    return false;
}

bool builtinHasKey(uint16_t keycode)
{
    for (const KeymapEntry &record : builtinKeymap) {
        if (record.keycode == keycode)
            return true;
    }
    return false;
}

bool isOneOf(uint16_t keycode, std::initializer_list<uint16_t> keycodes)
{
    return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}

// Order matters: the first entry that covers a differing case gets the credit, and each entry must
// get it at least once. Ctrl+Shift+3, for example, goes to the console control characters and not
// to the later entry about Shift with Control.
const KnownDifference knownDifferences[] = {
    {"XKB's us has no third level: the built-in tables' AltGr characters, dead keys and compose key are not "
     "there, and Shift+AltGr types the Shift level",
     [](const Case &c) { return (c.modifiers & ModAltGrBit) && !isBuiltinLetter(c.keycode); }},
    {"Right Alt is Alt in XKB's us, AltGr in the built-in tables",
     [](const Case &c) { return c.keycode == KEY_RIGHTALT; }},
    {"the built-in tables' console control characters on digit and punctuation keys (Ctrl+3 Escape, ...)",
     [](const Case &c) {
         // Other modifiers may be held along with Control; letters stay compared, since Ctrl with
         // a letter should agree in both tables.
         return (c.modifiers & ModControlBit) && !isBuiltinLetter(c.keycode) &&
                isOneOf(c.keycode, {KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_MINUS, KEY_LEFTBRACE,
                                    KEY_RIGHTBRACE, KEY_APOSTROPHE, KEY_BACKSLASH, KEY_SLASH});
     }},
    {"Alt+Enter and Print/SysRq are console conventions of the built-in tables",
     [](const Case &c) { return (c.keycode == KEY_ENTER && c.modifiers & ModAltBit) || c.keycode == KEY_SYSRQ; }},
    {"XKB's us gives Cancel on Stop and Play on Play/Pause",
     [](const Case &c) { return c.keycode == KEY_STOP || c.keycode == KEY_PLAYPAUSE; }},
    {"Shift with Control or Alt chooses the Shift level in XKB (Ctrl+Shift+1 posts !, Ctrl+Shift+KP7 Home); the "
     "built-in tables post the plain level of keys other than letters",
     [](const Case &c) {
         // Shift alone is not covered here, so the Shift level of ordinary keys is still compared.
         return (c.modifiers & ModShiftBit) && (c.modifiers & (ModControlBit | ModAltBit)) &&
                !isBuiltinLetter(c.keycode);
     }},
    {"Shift on the keypad with Num Lock on navigates in XKB; the built-in tables type the digit",
     [](const Case &c) {
         // An exact comparison, not a bit test: Shift together with Control or Alt already falls
         // to the entry above.
         return c.modifiers == ModShiftBit && c.locks[Lock::Num] &&
                isOneOf(c.keycode, {KEY_KP7, KEY_KP8, KEY_KP9, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP1, KEY_KP2, KEY_KP3,
                                    KEY_KP0, KEY_KPDOT});
     }},
    {"keys the built-in tables leave out (keypad =, ±, parentheses, the level-three key)",
     [](const Case &c) { return !builtinHasKey(c.keycode); }},
};

// All that the framework is told for a press and a release, and the actions, as text.
std::string translate(VKeyTranslator &translator, RecordingReceiver &receiver, const Case &c)
{
    // Set anew for each case, because the keys themselves change it: a lock key toggles a lock and
    // a modifier key changes the held bits. Without this, one case's result would leak into the
    // next.
    translator.keyState = VKeyState{.modifierState = c.modifiers, .locks = c.locks};
    receiver.clear();
    std::string out;
    for (const bool pressed : {true, false}) {
        const auto action = translator.translateKey(c.keycode, pressed, false);
        out += "action " + std::to_string(uint32_t(action)) + ";";
    }
    RecordingReceiver::flush();
    // Room enough for the longest piece: even an 11-character type and three 8-digit numbers make
    // a key entry of about 55 characters.
    char buffer[96];
    for (const RecordingReceiver::Entry &entry : receiver.entries()) {
        if (entry.kind == RecordingReceiver::Kind::Key) {
            // Only the first unit of the text is compared. Empty text shows as ffff, which is no
            // Unicode character and so cannot be mistaken for a typed one.
            std::snprintf(buffer, sizeof buffer, " key %d %08x mods %08x text %04x;", entry.key.type,
                          unsigned(entry.key.key), entry.key.modifiers,
                          entry.key.text.isEmpty() ? 0xffffu : unsigned(entry.key.text.at(0)));
        } else if (entry.kind == RecordingReceiver::Kind::Modifiers) {
            std::snprintf(buffer, sizeof buffer, " modifiers %08x;", entry.modifiers);
        } else {
            // For other kinds only the kind is compared, not what the entry carries.
            std::snprintf(buffer, sizeof buffer, " other %d;", int(entry.kind));
        }
        out += buffer;
    }
    // The state left after the release is part of the result, so a key that changes a lock or a
    // modifier differently shows up even when it posts the same events.
    std::snprintf(buffer, sizeof buffer, " state %02x locks %d%d%d", translator.keyState.modifierState,
                  int(translator.keyState.locks[Lock::Caps]), int(translator.keyState.locks[Lock::Num]),
                  int(translator.keyState.locks[Lock::Scroll]));
    return out + buffer;
}

TEST(FromXkbUs, TranslatesLikeTheBuiltinTablesOutsideTheKnownDifferences)
{
    const std::optional<ConvertedKeymap> converted = convertXkbLayout({.layout = "us"});
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->limits.empty()) << conversionSummary(*converted);

    // Drops whatever is still queued, so that it cannot reach the receiver made next and appear in
    // the first case.
    VFrameworkQueue::discard();
    RecordingReceiver receiver;
    VKeyTranslator builtin;
    VKeyTranslator fromXkb;
    // The tables belong to converted, which is declared before the translator and therefore
    // outlives it.
    fromXkb.setTables(converted->keymap.data(), int32_t(converted->keymap.size()),
                      converted->composeTable.data(), int32_t(converted->composeTable.size()));

    const VKeyState::Locks lockStates[] = {{}, {Lock::Caps}, {Lock::Num}, {Lock::Caps, Lock::Num}};
    std::set<std::string> reasonsUsed;
    int differences = 0;
    // 511 keycodes by 16 modifier sets by 4 lock states make 32704 cases, each translated twice.
    for (uint16_t keycode = 1; keycode < 0x200; ++keycode) {
        for (uint8_t modifiers = 0; modifiers <= 0x0f; ++modifiers) {
            for (const VKeyState::Locks locks : lockStates) {
                const Case c{keycode, modifiers, locks};
                // Both calls share one receiver; translate clears it first, so each string holds
                // its own events only.
                const std::string expected = translate(builtin, receiver, c);
                const std::string actual = translate(fromXkb, receiver, c);
                if (expected == actual)
                    continue;
                bool known = false;
                for (const KnownDifference &difference : knownDifferences) {
                    if (difference.covers(c)) {
                        reasonsUsed.insert(difference.why);
                        known = true;
                        break;
                    }
                }
                if (known)
                    continue;
                // Each unexplained difference is counted, but only the first 40 are printed; the
                // check after the loops still fails with the full number.
                if (++differences <= 40)
                    ADD_FAILURE() << linuxKeyName(keycode) << " (" << keycode << ") modifiers " << int(modifiers)
                                  << " caps " << locks[Lock::Caps] << " num " << locks[Lock::Num]
                                  << "\n  built-in: " << expected << "\n  from XKB: " << actual;
            }
        }
    }
    EXPECT_EQ(differences, 0);
    // Every documented difference is still real: a fixed one comes off the list.
    EXPECT_EQ(reasonsUsed.size(), std::size(knownDifferences));
    VFrameworkQueue::discard();
}

} // namespace

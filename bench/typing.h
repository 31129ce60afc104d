#pragma once
// What the translation benchmarks share: the stream of typing, a receiver
// that counts what reaches the framework, libxkbcommon's set-up, and one pass
// of the stream through our translation and through libxkbcommon.
//
// The stream is built from sentences typed on a US keyboard: Shift around
// capitals and shifted punctuation, digits, Enter, typos fixed with Backspace,
// Control shortcuts, a word typed with Caps Lock, numbers on the keypad with
// Num Lock, arrow keys on the keypad, and held keys that auto-repeat. Every
// pass leaves the modifier and lock state as it found it.

#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vframeworkqueue.h"

class VKeyTranslator;

struct KeyRecord {
    uint16_t code;
    int32_t value;  // 1 press, 0 release, 2 auto-repeat
};

// The key records of the stream, about 12,000, built once.
const std::vector<KeyRecord> &typingRecords();

// Counts what reaches the framework so that nothing is optimised away; it
// takes batches, as a framework's own receiver would.
class CountingReceiver : public VFrameworkReceiver {
public:
    CountingReceiver() : VFrameworkReceiver(Delivery::Batches) {}
    void records(const VFrameworkBatch &batch) override
    {
        for (const VFrameworkRecord &record : batch) {
            if (record.kind == VFrameworkRecord::Key) {
                ++keyEvents;
                textUnits += record.key.text.size();
                modifierChanges += record.modifiersFirst;
            } else {
                modifierChanges += record.kind == VFrameworkRecord::Modifiers;
            }
        }
    }
    uint64_t keyEvents = 0;
    uint64_t textUnits = 0;
    uint64_t modifierChanges = 0;
};

// One pass of records through translateKey(), the framework's queue flushed
// every 64 events. Not inlined: callgrind counts it by name.
void translatePassVesk(VKeyTranslator &translator, const std::vector<KeyRecord> &records);

// Ours: the stream through translator (its tables set by the caller), one
// translatePassVesk() per iteration after a pass that grows the queue to its
// steady size; reports per event and heap allocations per event.
void translateWithVesk(benchmark::State &state, VKeyTranslator &translator);

// A libxkbcommon client's set-up: the layout (rules evdev, model pc105)
// compiled, with a state; state is null when the layout does not compile.
struct XkbClient {
    explicit XkbClient(const char *layout);
    ~XkbClient();
    XkbClient(const XkbClient &) = delete;
    XkbClient &operator=(const XkbClient &) = delete;

    xkb_context *context = nullptr;
    xkb_keymap *keymap = nullptr;
    xkb_state *state = nullptr;
};

// What libxkbcommon's client does with one key record (value 1 press, 0
// release, 2 auto-repeat): the keysym, the UTF-8 text, the state update and
// the modifiers; returns their sum, for the caller to keep.
inline uint64_t xkbKeyEvent(xkb_state *state, uint16_t code, int32_t value)
{
    char text[16];
    const xkb_keycode_t keycode = code + 8;
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state, keycode);
    const int length = xkb_state_key_get_utf8(state, keycode, text, sizeof text);
    if (value != 2)
        xkb_state_update_key(state, keycode, value ? XKB_KEY_DOWN : XKB_KEY_UP);
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(state, XKB_STATE_MODS_EFFECTIVE);
    return sym + uint64_t(length) + mods;
}

// One pass through libxkbcommon: xkbKeyEvent() per event. Not inlined, for
// callgrind too.
uint64_t translatePassXkb(xkb_state *state, const std::vector<KeyRecord> &records);

// Items per second and "per_event", the time per key event.
void reportPerEvent(benchmark::State &state, size_t events);

// The peer: the stream through libxkbcommon's layout (rules evdev, model
// pc105), one translatePassXkb() per iteration.
void translateWithXkbLayout(benchmark::State &state, const char *layout);

#pragma once
// VKeyCompose: dead keys, the compose key and the compose table they use.
//
// With compose processing on, a dead key does not type its character at once:
// the character waits in the key state and combines with the character of the
// next key through the compose table. The compose key waits for a character
// that begins a compose record, which then waits as a dead key's would. Each
// look-up scans the compose table (not owned) from its first record, and the
// first record that matches decides.

#include <cstdint>

#include "vkeymap.h"
#include "vkeystate.h"

class VKeyCompose {
public:
    // A table of size 0 or less, or null, composes nothing.
    VKeyCompose(const VKeymap::ComposeEntry *table, int32_t size) : m_table(table), m_size(size) {}

    const VKeymap::ComposeEntry *table() const { return m_table; }
    int32_t size() const { return m_size; }

    // The compose key: its first press opens a sequence. None of its events is posted.
    static void composeKey(VKeyState &state, bool firstPress);

    // A dead key: its first press leaves its character pending (replacing one
    // pending before), unless it has none. True when the key is to be typed
    // after all: the pending dead key pressed again types its own character.
    // False posts nothing.
    static bool deadKey(VKeyState &state, uint16_t character, bool firstPress);

    // The first press of a key that is not a modifier, while a sequence is open.
    enum class Outcome {
        Waiting,   // the character began a compose record and now waits: post nothing
        Ordinary,  // after the compose key, a character that begins nothing: the key types itself
        Composed,  // the sequence ends: character is typed instead of the key's own
    };
    struct Continuation {
        Outcome outcome;
        uint16_t character = VKeymap::NoCharacter;
    };
    Continuation continueSequence(VKeyState &state, uint16_t character) const;

private:
    bool beginsRecord(uint16_t first) const;
    // The result of the first record of the pair: NoCharacter when there is none, or when it has none.
    uint16_t composed(uint16_t first, uint16_t second) const;

    const VKeymap::ComposeEntry *m_table;
    int32_t m_size;
};

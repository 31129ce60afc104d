#pragma once
// VKeymapIndex: a keymap (not owned) with its records grouped by key code and
// modifiers value.
//
// A group holds the records of one key code with one modifiers value, as
// three runs of table indexes in table order: all of them, the Letter ones
// and the others. Without Caps Lock every record of a key looks for the same
// modifiers, and the lookup reads a result worked out when the index was
// built: from a table indexed by key code for modifiers 0, else from one slot
// of an open-address hash table keyed by key code and modifiers. With Caps
// Lock on, letters look for other modifiers than the rest: the lookup fetches
// at most three groups (the key's plain group and two from the hash table)
// and combines their first and last indexes. Either way its cost does not
// grow with the number of records a key has: a key whose records match none
// of the held modifiers walks nothing. Only a key code with more than one
// record for one modifiers value (which no sensible keymap has) may cost a
// binary search over those records, and only with Caps Lock on.
// Built once per table, a counting sort by key code and one pass over the
// records of each key code; some 100 to 130 bytes per record (the hash table
// is sized for one group per record), some 70 kilobytes for the built-in
// keymap, whose index is built once per process and shared.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "vkeymap.h"

class VKeymapIndex {
public:
    // The two records that a key finds: indexes into the keymap, -1 for none.
    struct Records {
        int32_t plain = -1;          // the record with modifiers 0x00
        int32_t withModifiers = -1;  // the record whose modifiers equal the lookup modifiers

        // The record translation uses: the one for the held modifiers wins over the plain one.
        int32_t used() const { return withModifiers >= 0 ? withModifiers : plain; }
    };

    // A keymap of size 0 or less, or null, has no records.
    VKeymapIndex(const VKeymap::KeymapEntry *keymap, int32_t size);

    // The index of the built-in keymap.
    static const VKeymapIndex &builtin();

    const VKeymap::KeymapEntry *keymap() const { return m_keymap; }
    int32_t size() const { return m_size; }

    // The records of keycode under the modifier bits held: the plain record,
    // and the one whose modifiers equal the held ones with Shift inverted for
    // letters while Caps Lock is on and AltGr inverted while the language lock
    // is on. The same records as a scan of the whole table that stops as soon
    // as both are found. Inline: it runs for every key event.
    [[gnu::always_inline]] Records find(uint16_t keycode, uint8_t held, bool capsLock, bool languageLock) const
    {
        if (keycode >= m_keycodeLimit)
            return {};
        // The locks as bits: ModAltGrBit (0x02) and ModShiftBit (0x01).
        static_assert(VKeymap::ModAltGrBit == 0x02 && VKeymap::ModShiftBit == 0x01);
        const uint8_t otherModifiers = held ^ uint8_t(uint8_t(languageLock) << 1);
        const KeyCode &key = m_keycodes[keycode];
        // Without Caps Lock every record looks for the same modifiers: the
        // result was worked out when the index was built.
        if (!capsLock) [[likely]] {
            if (otherModifiers == 0)
                return {key.firstPlain, key.firstPlain};
            const Slot *slot = slotOf(keyOf(keycode, otherModifiers));
            return slot ? slot->found : Records{key.lastPlain, -1};
        }
        const uint8_t letterModifiers = otherModifiers ^ uint8_t(capsLock);
        const Group &plain = m_groups[key.plainGroup];
        const Group &forOthers = otherModifiers == 0 ? plain : group(keycode, otherModifiers);
        const Group &forLetters = letterModifiers == 0 ? plain : group(keycode, letterModifiers);
        return combine(plain.all, forLetters.letters, forOthers.others);
    }

private:
    static constexpr int32_t NoFirst = std::numeric_limits<int32_t>::max();

    // Table indexes in ascending order, m_positions[begin] up to, not
    // including, m_positions[end]; first and last repeat its ends (NoFirst
    // and -1 when it is empty), which is all that most lookups read.
    struct Run {
        int32_t first = NoFirst;
        int32_t last = -1;
        uint32_t begin = 0;
        uint32_t end = 0;
    };
    struct Group {
        Run all;
        Run letters;  // the records with the Letter flag
        Run others;
    };
    struct Slot {
        uint32_t key;    // keycode << 8 | modifiers, EmptyKey for a free slot
        uint32_t group;  // index into m_groups
        Records found;   // what a lookup for these modifiers finds without Caps Lock
    };
    // Per key code: its plain group, and the ends of that group's records
    // (-1 for none), which are what a lookup without Caps Lock finds for
    // modifiers 0 (the first, twice) and for modifiers that no group has
    // (the last plain record, and none).
    struct KeyCode {
        uint32_t plainGroup;
        int32_t firstPlain;
        int32_t lastPlain;
    };
    static constexpr uint32_t EmptyKey = 0xffffffff;
    static constexpr uint32_t EmptyGroup = 0;  // m_groups[0] has no records

    static uint32_t keyOf(uint16_t keycode, uint8_t modifiers) { return uint32_t(keycode) << 8 | modifiers; }
    size_t home(uint32_t key) const { return size_t((uint64_t(key) * 0x9e3779b97f4a7c15u) >> m_shift); }

    // The slot of key, null when no group has it.
    const Slot *slotOf(uint32_t key) const
    {
        for (size_t at = home(key);; at = (at + 1) & m_mask) {
            const Slot &slot = m_slots[at];
            if (slot.key == key)
                return &slot;
            if (slot.key == EmptyKey)
                return nullptr;
        }
    }
    const Group &group(uint16_t keycode, uint8_t modifiers) const
    {
        const Slot *slot = slotOf(keyOf(keycode, modifiers));
        return m_groups[slot ? slot->group : EmptyGroup];
    }

    // The last index of run that is at most limit, -1 for none.
    int32_t lastAtMost(const Run &run, int32_t limit) const
    {
        if (run.last <= limit)
            return run.last;
        if (run.first > limit)
            return -1;
        return lastAtMostSearched(run, limit);
    }
    int32_t lastAtMostSearched(const Run &run, int32_t limit) const;
    // Adds index (above those in it) at the end of run, while it is built.
    void append(Run &run, int32_t index);

    // The scan's result from the key's plain records and the records that
    // match (those of a and b). The scan stops at the later of the first plain
    // record and the first match; each result is the last of its kind up to there.
    Records combine(const Run &plain, const Run &a, const Run &b) const
    {
        const int32_t firstMatch = a.first < b.first ? a.first : b.first;
        if (plain.first <= firstMatch)
            return {lastAtMost(plain, firstMatch), firstMatch == NoFirst ? -1 : firstMatch};
        const int32_t fromA = lastAtMost(a, plain.first);
        const int32_t fromB = lastAtMost(b, plain.first);
        return {plain.first == NoFirst ? -1 : plain.first, fromA > fromB ? fromA : fromB};
    }

    const VKeymap::KeymapEntry *m_keymap;
    int32_t m_size;
    std::vector<KeyCode> m_keycodes;  // by key code
    size_t m_keycodeLimit = 0;        // m_keycodes.size(): key codes below it may have records
    std::vector<Group> m_groups;
    std::vector<Slot> m_slots;  // a power of two, at most half full
    size_t m_mask = 0;
    unsigned m_shift = 64;
    std::vector<int32_t> m_positions;
};

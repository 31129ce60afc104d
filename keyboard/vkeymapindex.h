#pragma once
// VKeymapIndex: a keymap (not owned) with its records grouped by key code and
// modifiers value, answering which record a key takes under the modifiers held
// and the locks. The rule is the keymap format's, written out under LOOKUP in
// doc/vmap.5.in; find() gives what reading the whole table by that rule gives,
// for any table.
//
// A worked example: the records of one key, at these table indexes,
//
//   index  key code  modifiers  flags   character
//     10   KEY_Q     AltGr      -       'x'
//     11   KEY_Q     none       Letter  'q'
//     12   KEY_Q     Shift      Letter  'Q'
//     13   KEY_Q     AltGr      -       'y'
//
// make three groups, each with three runs of table indexes:
//
//   KEY_Q none    all {11}      letters {11}  others {}
//   KEY_Q Shift   all {12}      letters {12}  others {}
//   KEY_Q AltGr   all {10, 13}  letters {}    others {10, 13}
//
// KEY_Q's entry by key code names its plain group (none) and that group's
// first and last record (11, 11). The hash table has a slot for Shift and one
// for AltGr, each with what a lookup without Caps Lock finds: for Shift the
// plain record 11 and 12, for AltGr 11 and 10 (the scan passes 10, then stops
// at 11, so 13 is never reached). Two lookups:
//
//   find(KEY_Q, AltGr, no locks): the AltGr slot: plain 11, with modifiers 10,
//     used 10 ('x'); the event reports AltGr.
//   find(KEY_Q, none, Caps Lock): letters look for Shift, the other records
//     for none: the plain group's all run {11}, the Shift group's letters
//     {12} and the plain group's others {}. The first match, 12, comes after
//     the first plain record, 11: plain 11, with modifiers 12, used 12 ('Q');
//     a Letter found under Caps Lock, so the event reports Shift.
//
// Cost. Without Caps Lock a lookup reads a result worked out when the index was
// built: from the table by key code for modifiers 0, else from one slot of an
// open-address hash table keyed by key code and modifiers. With Caps Lock on it
// fetches at most three groups (the key's plain group and two from the hash
// table) and combines their first and last indexes. Either way its cost does
// not grow with the number of records a key has. Only a key code with more
// than one record for one modifiers value (which no sensible keymap has) may
// cost a binary search over those records, and only with Caps Lock on.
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
    // What a lookup finds: indexes into the keymap, -1 for none.
    struct Records {
        int32_t plain = -1;          // the key's plain record (modifiers 0x00)
        int32_t withModifiers = -1;  // the record whose modifiers match the lookup's
        // The modifiers the event reports: those held, with Shift inverted
        // when the with-modifier record is a Letter found under Caps Lock. The
        // language lock's AltGr inversion belongs to the lookup alone.
        uint8_t reported = 0;

        // The record translation uses: the with-modifier record wins over the plain one.
        int32_t used() const { return withModifiers >= 0 ? withModifiers : plain; }
    };

    // A keymap of size 0 or less, or null, has no records.
    VKeymapIndex(const VKeymap::KeymapEntry *keymap, int32_t size);

    // The index of the built-in keymap.
    static const VKeymapIndex &builtin();

    const VKeymap::KeymapEntry *keymap() const { return m_keymap; }
    int32_t size() const { return m_size; }

    // Which records keycode takes with the modifier bits held, Caps Lock and
    // the language lock as given. Inline: it runs for every key event.
    [[gnu::always_inline]] Records find(uint16_t keycode, uint8_t held, bool capsLock, bool languageLock) const
    {
        if (keycode >= m_keycodeLimit)
            return {-1, -1, held};
        // The locks as bits: ModAltGrBit (0x02) and ModShiftBit (0x01).
        static_assert(VKeymap::ModAltGrBit == 0x02 && VKeymap::ModShiftBit == 0x01);
        const uint8_t otherModifiers = held ^ uint8_t(uint8_t(languageLock) << 1);
        const KeyCode &key = m_keycodes[keycode];
        // Without Caps Lock every record looks for the same modifiers, no
        // Shift is inverted, and the result was worked out when the index was built.
        if (!capsLock) [[likely]] {
            if (otherModifiers == 0)
                return {key.firstPlain, key.firstPlain, held};
            const Slot *slot = slotOf(keyOf(keycode, otherModifiers));
            return slot ? Records{slot->plain, slot->withModifiers, held} : Records{key.lastPlain, -1, held};
        }
        const uint8_t letterModifiers = otherModifiers ^ uint8_t(capsLock);
        const Group &plain = m_groups[key.plainGroup];
        const Group &forOthers = otherModifiers == 0 ? plain : group(keycode, otherModifiers);
        const Group &forLetters = letterModifiers == 0 ? plain : group(keycode, letterModifiers);
        return combine(plain.all, forLetters.letters, forOthers.others, held);
    }

    // Whether some lookup (any held modifier bits, Caps Lock off and on, the
    // language lock off and on) takes each record as the one used: one flag
    // per record of the keymap, in table order. A record matches only held
    // bits within Shift and AltGr of its modifiers, and held bits that match
    // no record of a key all find the same, so it makes four lookups for each
    // of those held values and for one other: at most 16 per record and 4 per
    // key code, besides sorting the records by key code and modifiers.
    std::vector<bool> reachable() const;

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
        // What a lookup for these modifiers finds without Caps Lock.
        int32_t plain;
        int32_t withModifiers;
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
    // The table indexes of the records ordered by key code, in table order
    // within one: those of key code c are indexes[start[c]] up to, not
    // including, indexes[start[c + 1]].
    struct ByKeycode {
        std::vector<uint32_t> start;  // by key code, and one past the highest
        std::vector<uint32_t> indexes;
    };
    static constexpr uint32_t EmptyKey = 0xffffffff;
    static constexpr uint32_t EmptyGroup = 0;  // m_groups[0] has no records

    // The two steps of building: the records ordered by key code, then the
    // groups of each key code with their runs and their slots, each holding
    // what it finds without Caps Lock.
    static ByKeycode orderByKeycode(const VKeymap::KeymapEntry *keymap, size_t count);
    void addGroups(const ByKeycode &order);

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
    // match, the Letter ones and the others. The scan stops at the later of
    // the first plain record and the first match; each result is the last of
    // its kind up to there. A Letter match reports Shift inverted: letters
    // holds matches only under Caps Lock, where Letters look for Shift inverted.
    Records combine(const Run &plain, const Run &letters, const Run &others, uint8_t held) const
    {
        const bool letterFirst = letters.first < others.first;
        const int32_t firstMatch = letterFirst ? letters.first : others.first;
        if (plain.first <= firstMatch)
            return {lastAtMost(plain, firstMatch), firstMatch == NoFirst ? -1 : firstMatch,
                    uint8_t(held ^ uint8_t(letterFirst))};
        const int32_t fromLetters = lastAtMost(letters, plain.first);
        const int32_t fromOthers = lastAtMost(others, plain.first);
        const bool letterLast = fromLetters > fromOthers;
        return {plain.first == NoFirst ? -1 : plain.first, letterLast ? fromLetters : fromOthers,
                uint8_t(held ^ uint8_t(letterLast))};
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

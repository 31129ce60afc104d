#pragma once
// VKeymapIndex: a keymap (not owned) with its records grouped by key code.
//
// A key's lookup visits only the records of its own key code (at most 16 in
// the built-in keymap) instead of the whole table (612 records): the records
// of key code c are the table indexes m_recordsByKeycode[m_keycodeStart[c]]
// up to, not including, m_recordsByKeycode[m_keycodeStart[c + 1]], in table
// order. Key codes above the highest one in the table have no entry. Built
// once per table, in one pass of a counting sort; a few kilobytes for the
// built-in keymap, whose index is built once per process and shared.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vkeymap.h"

class VKeymapIndex {
public:
    // The two records that a key finds: indexes into the keymap, -1 for none.
    struct Records {
        int32_t plain = -1;          // the record with modifiers 0x00
        int32_t withModifiers = -1;  // the record whose modifiers equal the lookup modifiers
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
    Records find(uint16_t keycode, uint8_t held, bool capsLock, bool languageLock) const
    {
        Records found;
        if (size_t(keycode) + 1 >= m_keycodeStart.size())
            return found;

        const uint8_t otherModifiers = languageLock ? uint8_t(held ^ VKeymap::ModAltGrBit) : held;
        const uint8_t letterModifiers = capsLock ? uint8_t(otherModifiers ^ VKeymap::ModShiftBit) : otherModifiers;

        // Records of other key codes change nothing in a scan of the whole
        // table, so visiting only this key code's records, in table order, and
        // stopping where the scan stops finds the same two records.
        const uint32_t end = m_keycodeStart[size_t(keycode) + 1];
        for (uint32_t at = m_keycodeStart[keycode]; at < end; ++at) {
            const uint32_t index = m_recordsByKeycode[at];
            const VKeymap::KeymapEntry &record = m_keymap[index];
            if (record.modifiers == 0)
                found.plain = int32_t(index);
            const uint8_t lookup = (record.flags & VKeymap::Letter) ? letterModifiers : otherModifiers;
            if (lookup == record.modifiers)
                found.withModifiers = int32_t(index);
            if (found.plain >= 0 && found.withModifiers >= 0)
                break;
        }
        return found;
    }

private:
    const VKeymap::KeymapEntry *m_keymap;
    int32_t m_size;
    std::vector<uint32_t> m_keycodeStart;
    std::vector<uint32_t> m_recordsByKeycode;
};

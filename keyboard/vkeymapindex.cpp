#include "vkeymapindex.h"

#include <algorithm>
#include <array>
#include <bit>

using namespace VKeymap;

VKeymapIndex::VKeymapIndex(const KeymapEntry *keymap, int32_t size) : m_keymap(keymap), m_size(size)
{
    if (!keymap || size <= 0) {
        m_groups.emplace_back();  // EmptyGroup
        return;
    }
    const size_t count = size_t(size);
    m_groups.reserve(count + 1);
    m_groups.emplace_back();  // EmptyGroup

    // The records by key code, in table order within one (a counting sort):
    // counted two places up, summed, then each record placed at its key
    // code's cursor one place up, which leaves start[c] up to start[c + 1]
    // holding key code c.
    uint16_t highest = 0;
    for (size_t i = 0; i < count; ++i)
        highest = std::max(highest, keymap[i].keycode);
    std::vector<uint32_t> start(size_t(highest) + 3, 0);
    for (size_t i = 0; i < count; ++i)
        ++start[size_t(keymap[i].keycode) + 2];
    for (size_t c = 2; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<uint32_t> byKeycode(count);
    for (size_t i = 0; i < count; ++i)
        byKeycode[start[size_t(keymap[i].keycode) + 1]++] = uint32_t(i);

    // There are at most as many groups as records: the hash table is sized
    // for that many, at most half full.
    const size_t capacity = std::bit_ceil(std::max<size_t>(2 * count, 8));
    m_slots.assign(capacity, Slot{EmptyKey, EmptyGroup, {}});
    m_mask = capacity - 1;
    m_shift = 64 - unsigned(std::countr_zero(capacity));
    m_keycodes.assign(size_t(highest) + 1, KeyCode{EmptyGroup, -1, -1});
    m_keycodeLimit = m_keycodes.size();
    // Each record is in the all run and in one of the other two.
    m_positions.resize(2 * count);

    // One key code at a time: its groups, their runs side by side in
    // m_positions (all, then the letters, then the others), filled in table
    // order so that each run is ascending.
    constexpr uint32_t None = 0;
    std::array<uint32_t, 256> groupOfModifiers{};  // None, or a group of this key code
    uint32_t next = 0;
    for (size_t c = 0; c <= highest; ++c) {
        const uint32_t *first = byKeycode.data() + start[c];
        const uint32_t *last = byKeycode.data() + start[c + 1];
        if (first == last)
            continue;
        const size_t firstGroup = m_groups.size();
        for (const uint32_t *at = first; at != last; ++at) {
            const KeymapEntry &record = keymap[*at];
            uint32_t &group = groupOfModifiers[record.modifiers];
            if (group == None) {
                group = uint32_t(m_groups.size());
                m_groups.emplace_back();
                const uint32_t key = keyOf(uint16_t(c), record.modifiers);
                size_t slot = home(key);
                while (m_slots[slot].key != EmptyKey)
                    slot = (slot + 1) & m_mask;
                m_slots[slot] = {key, group, {}};
            }
            // Counted in the ends for now.
            Group &counted = m_groups[group];
            ++counted.all.end;
            if (record.flags & Letter)
                ++counted.letters.end;
        }
        for (size_t g = firstGroup; g < m_groups.size(); ++g) {
            Group &group = m_groups[g];
            const uint32_t all = group.all.end;
            const uint32_t letters = group.letters.end;
            group.all = {NoFirst, -1, next, next};
            group.letters = {NoFirst, -1, next + all, next + all};
            group.others = {NoFirst, -1, next + all + letters, next + all + letters};
            next += 2 * all;
        }
        for (const uint32_t *at = first; at != last; ++at) {
            const KeymapEntry &record = keymap[*at];
            Group &group = m_groups[groupOfModifiers[record.modifiers]];
            append(group.all, int32_t(*at));
            append((record.flags & Letter) ? group.letters : group.others, int32_t(*at));
        }
        const Run &plain = m_groups[groupOfModifiers[0]].all;
        m_keycodes[c] = {groupOfModifiers[0], plain.first == NoFirst ? -1 : plain.first, plain.last};
        for (const uint32_t *at = first; at != last; ++at)
            groupOfModifiers[keymap[*at].modifiers] = None;
    }

    // What each group's modifiers find without Caps Lock, from the key's
    // plain records and the group's: the lookup then reads one slot.
    for (Slot &slot : m_slots)
        if (slot.key != EmptyKey)
            slot.found = combine(m_groups[m_keycodes[slot.key >> 8].plainGroup].all, m_groups[slot.group].all, Run{});
}

void VKeymapIndex::append(Run &run, int32_t index)
{
    if (run.end == run.begin)
        run.first = index;
    run.last = index;
    m_positions[run.end++] = index;
}

int32_t VKeymapIndex::lastAtMostSearched(const Run &run, int32_t limit) const
{
    // first <= limit < last: the run has at least two records, and the one
    // found is neither past the limit nor before the first.
    const int32_t *begin = m_positions.data() + run.begin;
    const int32_t *end = m_positions.data() + run.end;
    return *(std::upper_bound(begin, end, limit) - 1);
}

const VKeymapIndex &VKeymapIndex::builtin()
{
    // The built-in keymap never changes: one index serves every keyboard.
    static const VKeymapIndex index(builtinKeymap, BuiltinKeymapSize);
    return index;
}

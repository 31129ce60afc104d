#include "vkeymapindex.h"

#include <algorithm>
#include <bit>

using namespace VKeymap;

VKeymapIndex::VKeymapIndex(const KeymapEntry *keymap, int32_t size) : m_keymap(keymap), m_size(size)
{
    m_groups.emplace_back();  // EmptyGroup
    if (!keymap || size <= 0)
        return;
    const size_t count = size_t(size);

    // The groups, one per distinct key code and modifiers value, numbered from 1.
    std::vector<uint32_t> keys(count);
    uint16_t highest = 0;
    for (size_t i = 0; i < count; ++i) {
        keys[i] = keyOf(keymap[i].keycode, keymap[i].modifiers);
        highest = std::max(highest, keymap[i].keycode);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const size_t capacity = std::bit_ceil(std::max<size_t>(2 * keys.size(), 8));
    m_slots.assign(capacity, Slot{EmptyKey, EmptyGroup});
    m_mask = capacity - 1;
    m_shift = 64 - unsigned(std::countr_zero(capacity));
    m_groups.resize(keys.size() + 1);
    m_plainGroup.assign(size_t(highest) + 1, EmptyGroup);
    m_keycodeLimit = m_plainGroup.size();
    for (size_t g = 0; g < keys.size(); ++g) {
        size_t at = home(keys[g]);
        while (m_slots[at].key != EmptyKey)
            at = (at + 1) & m_mask;
        m_slots[at] = {keys[g], uint32_t(g + 1)};
        if ((keys[g] & 0xff) == 0)
            m_plainGroup[keys[g] >> 8] = uint32_t(g + 1);
    }

    // Each group's runs side by side in m_positions: all, then the letters,
    // then the others; filled in table order, so each run is ascending.
    std::vector<uint32_t> groupOf(count);
    std::vector<uint32_t> letters(m_groups.size(), 0);
    std::vector<uint32_t> all(m_groups.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t key = keyOf(keymap[i].keycode, keymap[i].modifiers);
        size_t at = home(key);
        while (m_slots[at].key != key)
            at = (at + 1) & m_mask;
        groupOf[i] = m_slots[at].group;
        ++all[groupOf[i]];
        letters[groupOf[i]] += (keymap[i].flags & Letter) ? 1 : 0;
    }
    uint32_t next = 0;
    for (size_t g = 1; g < m_groups.size(); ++g) {
        Group &group = m_groups[g];
        group.all = {NoFirst, -1, next, next + all[g]};
        group.letters = {NoFirst, -1, group.all.end, group.all.end + letters[g]};
        group.others = {NoFirst, -1, group.letters.end, group.all.end + all[g]};
        next = group.others.end;
    }
    m_positions.resize(next);
    std::vector<uint32_t> fill(m_groups.size(), 0);
    std::vector<uint32_t> fillLetters(m_groups.size(), 0);
    for (size_t i = 0; i < count; ++i) {
        Group &group = m_groups[groupOf[i]];
        const uint32_t done = fill[groupOf[i]]++;
        m_positions[group.all.begin + done] = int32_t(i);
        if (keymap[i].flags & Letter) {
            m_positions[group.letters.begin + fillLetters[groupOf[i]]++] = int32_t(i);
        } else {
            const uint32_t lettersSoFar = fillLetters[groupOf[i]];
            m_positions[group.others.begin + (done - lettersSoFar)] = int32_t(i);
        }
    }
    for (Group &group : m_groups) {
        for (Run *run : {&group.all, &group.letters, &group.others}) {
            if (run->begin < run->end) {
                run->first = m_positions[run->begin];
                run->last = m_positions[run->end - 1];
            }
        }
    }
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

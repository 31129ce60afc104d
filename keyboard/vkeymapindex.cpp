#include "vkeymapindex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>

using namespace VKeymap;

VKeymapIndex::VKeymapIndex(const KeymapEntry *keymap, int32_t size) : m_keymap(keymap), m_size(size)
{
    // There are at most as many groups as records, after EmptyGroup: room
    // for them all from the start, in one allocation.
    if (keymap && size > 0)
        m_groups.reserve(size_t(size) + 1);
    m_groups.emplace_back();  // EmptyGroup
    if (!keymap || size <= 0)
        return;
    addGroups(orderByKeycode(keymap, size_t(size)));
}

VKeymapIndex::ByKeycode VKeymapIndex::orderByKeycode(const KeymapEntry *keymap, size_t count)
{
    // A counting sort: counted two places up, summed, then each record placed
    // at its key code's cursor one place up, which leaves start[c] up to
    // start[c + 1] holding key code c.
    uint16_t highest = 0;
    for (size_t i = 0; i < count; ++i)
        highest = std::max(highest, keymap[i].keycode);
    ByKeycode order{std::vector<uint32_t>(size_t(highest) + 3, 0), std::vector<uint32_t>(count)};
    std::vector<uint32_t> &start = order.start;
    for (size_t i = 0; i < count; ++i)
        ++start[size_t(keymap[i].keycode) + 2];
    for (size_t c = 2; c < start.size(); ++c)
        start[c] += start[c - 1];
    for (size_t i = 0; i < count; ++i)
        order.indexes[start[size_t(keymap[i].keycode) + 1]++] = uint32_t(i);
    start.pop_back();  // the end of the highest key code, which the entry before holds too
    return order;
}

void VKeymapIndex::addGroups(const ByKeycode &order)
{
    const size_t count = order.indexes.size();
    const size_t keycodes = order.start.size() - 1;

    // There are at most as many groups as records: the hash table is sized
    // for that many, at most half full.
    const size_t capacity = std::bit_ceil(std::max<size_t>(2 * count, 8));
    m_slots.assign(capacity, Slot{EmptyKey, EmptyGroup, -1, -1});
    m_mask = capacity - 1;
    m_shift = 64 - unsigned(std::countr_zero(capacity));
    m_keycodes.assign(keycodes, KeyCode{EmptyGroup, -1, -1});
    m_keycodeLimit = m_keycodes.size();
    // Each record is in the all run and in one of the other two.
    m_positions.resize(2 * count);

    // One key code at a time: its groups, their runs side by side in
    // m_positions (all, then the letters, then the others), filled in table
    // order so that each run is ascending.
    constexpr uint32_t None = 0;
    std::array<uint32_t, 256> groupOfModifiers{};  // None, or a group of this key code
    uint32_t next = 0;
    // Most key codes have at most one record for each modifiers value: each
    // group is then made whole at once, with runs of one record. False, at
    // the first value that has a second record.
    const auto addSingleRecordGroups = [&](const uint32_t *first, const uint32_t *last) {
        for (const uint32_t *at = first; at != last; ++at) {
            const KeymapEntry &record = m_keymap[*at];
            uint32_t &group = groupOfModifiers[record.modifiers];
            if (group != None)
                return false;
            group = uint32_t(m_groups.size());
            const int32_t index = int32_t(*at);
            const Run all{index, index, next, next + 1};
            const Run one{index, index, next + 1, next + 2};
            if (record.flags & Letter)
                m_groups.push_back({all, one, Run{NoFirst, -1, next + 2, next + 2}});
            else
                m_groups.push_back({all, Run{NoFirst, -1, next + 1, next + 1}, one});
            m_positions[next] = m_positions[next + 1] = index;
            next += 2;
        }
        return true;
    };
    for (size_t c = 0; c < keycodes; ++c) {
        const uint32_t *first = order.indexes.data() + order.start[c];
        const uint32_t *last = order.indexes.data() + order.start[c + 1];
        if (first == last)
            continue;
        const size_t firstGroup = m_groups.size();
        const uint32_t keycodeStart = next;
        if (!addSingleRecordGroups(first, last)) {
            // A modifiers value with more than one record: the key code's
            // groups are made again, each counted first.
            for (const uint32_t *at = first; at != last; ++at)
                groupOfModifiers[m_keymap[*at].modifiers] = None;
            m_groups.resize(firstGroup);
            next = keycodeStart;
            for (const uint32_t *at = first; at != last; ++at) {
                const KeymapEntry &record = m_keymap[*at];
                uint32_t &group = groupOfModifiers[record.modifiers];
                if (group == None) {
                    group = uint32_t(m_groups.size());
                    m_groups.emplace_back();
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
                const KeymapEntry &record = m_keymap[*at];
                Group &group = m_groups[groupOfModifiers[record.modifiers]];
                append(group.all, int32_t(*at));
                append((record.flags & Letter) ? group.letters : group.others, int32_t(*at));
            }
        }
        const Run &plain = m_groups[groupOfModifiers[0]].all;
        m_keycodes[c] = {groupOfModifiers[0], plain.first == NoFirst ? -1 : plain.first, plain.last};
        // A slot for each group, with what a lookup without Caps Lock finds:
        // then every record of the group matches, Letter or not.
        for (size_t g = firstGroup; g < m_groups.size(); ++g) {
            const Run &all = m_groups[g].all;
            const uint32_t key = keyOf(uint16_t(c), m_keymap[all.first].modifiers);
            size_t slot = home(key);
            while (m_slots[slot].key != EmptyKey)
                slot = (slot + 1) & m_mask;
            const Records found = combine(plain, Run{}, all, 0);
            m_slots[slot] = {key, uint32_t(g), found.plain, found.withModifiers};
        }
        for (const uint32_t *at = first; at != last; ++at)
            groupOfModifiers[m_keymap[*at].modifiers] = None;
    }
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

std::vector<bool> VKeymapIndex::reachable() const
{
    std::vector<bool> reached(size_t(std::max(m_size, 0)), false);
    // Every group is one slot: key code and modifiers value, sorted so that
    // the values of one key code come together.
    std::vector<uint32_t> keys;
    for (const Slot &slot : m_slots)
        if (slot.key != EmptyKey)
            keys.push_back(slot.key);
    std::sort(keys.begin(), keys.end());

    static_assert((ModShiftBit | ModAltGrBit) == 0x03);
    for (size_t from = 0; from < keys.size();) {
        const uint16_t keycode = uint16_t(keys[from] >> 8);
        // The held values that a record of the key can match: its modifiers
        // with Shift, AltGr or both inverted (Caps Lock, the language lock).
        std::bitset<256> held;
        size_t to = from;
        for (; to < keys.size() && (keys[to] >> 8) == keycode; ++to)
            for (unsigned inverted = 0; inverted < 4; ++inverted)
                held.set((keys[to] & 0xff) ^ inverted);
        // Any other value matches nothing and finds the last plain record:
        // one of them stands for all.
        for (size_t other = 0; other < held.size(); ++other) {
            if (!held[other]) {
                held.set(other);
                break;
            }
        }
        for (size_t bits = 0; bits < held.size(); ++bits) {
            if (!held[bits])
                continue;
            for (int locks = 0; locks < 4; ++locks) {
                const int32_t used = find(keycode, uint8_t(bits), locks & 1, locks & 2).used();
                if (used >= 0)
                    reached[size_t(used)] = true;
            }
        }
        from = to;
    }
    return reached;
}

const VKeymapIndex &VKeymapIndex::builtin()
{
    // The built-in keymap never changes: one index serves every keyboard.
    static const VKeymapIndex index(builtinKeymap, BuiltinKeymapSize);
    return index;
}

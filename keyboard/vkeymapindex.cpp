#include "vkeymapindex.h"

#include <algorithm>

using namespace VKeymap;

VKeymapIndex::VKeymapIndex(const KeymapEntry *keymap, int32_t size) : m_keymap(keymap), m_size(size)
{
    if (!keymap || size <= 0)
        return;

    // Counting sort by key code; it keeps table order within one key code.
    uint16_t highest = 0;
    for (int32_t i = 0; i < size; ++i)
        highest = std::max(highest, keymap[i].keycode);
    m_keycodeStart.assign(size_t(highest) + 2, 0);
    for (int32_t i = 0; i < size; ++i)
        ++m_keycodeStart[size_t(keymap[i].keycode) + 1];
    for (size_t c = 1; c < m_keycodeStart.size(); ++c)
        m_keycodeStart[c] += m_keycodeStart[c - 1];
    m_recordsByKeycode.resize(size_t(size));
    std::vector<uint32_t> next(m_keycodeStart.begin(), m_keycodeStart.end() - 1);
    for (int32_t i = 0; i < size; ++i)
        m_recordsByKeycode[next[keymap[i].keycode]++] = uint32_t(i);
}

const VKeymapIndex &VKeymapIndex::builtin()
{
    // The built-in keymap never changes: one index serves every keyboard.
    static const VKeymapIndex index(builtinKeymap, BuiltinKeymapSize);
    return index;
}

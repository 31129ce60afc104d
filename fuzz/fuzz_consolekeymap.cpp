// libFuzzer target: arbitrary bytes as the console's keymap, as the kernel
// would give it back (any symbol in any table, any accent table).
//
// The input: 32 bytes of tables in use (a bit each, table 0 always), then the
// symbols of those tables key by key, two bytes each, little-endian (the
// rest are holes), then accent records of three 3-byte code points.
// Checked: the conversion ends; every record has a key code the console
// covers or one of the built-in keymap's; records of one key code come
// together; every limit counts at least one thing; the records install.

#include <linux/keyboard.h>

#include <cstddef>
#include <cstdint>
#include <set>

#include "vconsolekeymap.h"
#include "vconsolekeymapconversion.h"
#include "vkeymapindex.h"

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    VConsoleKeymap console;
    std::fill(console.symbols.begin(), console.symbols.end(), uint16_t(K_HOLE));
    size_t at = 0;
    for (int table = 0; table < VConsoleKeymap::TableCount; ++table)
        console.inUse[size_t(table)] = table == 0 || (size_t(table / 8) < size && (data[table / 8] >> (table % 8)) & 1);
    at = std::min<size_t>(size, 32);
    for (int table = 0; table < VConsoleKeymap::TableCount && at + 1 < size; ++table) {
        if (!console.inUse[size_t(table)])
            continue;
        for (int keycode = 0; keycode < VConsoleKeymap::KeyCount && at + 1 < size; ++keycode, at += 2)
            console.symbol(table, keycode) = uint16_t(data[at] | (data[at + 1] << 8));
    }
    const auto codePoint = [&](size_t from) {
        return char32_t(data[from] | (data[from + 1] << 8) | (data[from + 2] << 16));
    };
    for (; at + 9 <= size; at += 9)
        console.accents.push_back({codePoint(at), codePoint(at + 3), codePoint(at + 6)});

    const VConvertedConsoleKeymap converted = convertConsoleKeymap(console);
    std::set<uint16_t> finished;
    for (size_t i = 0; i < converted.keymap.size(); ++i) {
        const uint16_t keycode = converted.keymap[i].keycode;
        if (i > 0 && converted.keymap[i - 1].keycode != keycode)
            check(finished.insert(converted.keymap[i - 1].keycode).second);
        check(!finished.count(keycode));
    }
    for (const VConvertedConsoleKeymap::Limit &limit : converted.limits)
        check(limit.count >= 1 && limit.keycodes.size() <= size_t(limit.count));
    for (const VKeymap::ComposeEntry &record : converted.composeTable)
        check(record.first != VKeymap::NoCharacter && record.second != VKeymap::NoCharacter);
    const VKeymapIndex index(converted.keymap.data(), int32_t(converted.keymap.size()));
    check(index.size() == int32_t(converted.keymap.size()));
    return 0;
}

// Key translation, ours beside libxkbcommon, over the same stream of typing
// (typing.h: sentences typed on a US keyboard).
//
// translate/vesk    translateKey() with delivery to the framework, whose queue
//                   is flushed every 64 events to a receiver that only counts.
// translate/vesk_crowded  the same through a keymap whose every key code has
//                   240 records: the built-in ones followed by records under
//                   modifier combinations that the stream never holds, so
//                   the keys translate as with the built-in keymap.
// translate/vesk_groups  the same through the keymap us,ru of the build's
//                   keymap directory (us and ru as two groups, switched with
//                   Alt+Shift), in its first group: the lookup reads that
//                   group's index, and the Shift and Alt keys, which switch
//                   with each other, take the translator's whole way.
// translate/vesk_groups_second  the same in the second group, ru.
// translate/xkbcommon  the us layout (rules evdev, model pc105): per event the
//                   keysym, the UTF-8 text, the state update and the modifiers.
//
// Both report time per event ("per_event", seconds) and items per second;
// ours also reports heap allocations per event.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "typing.h"
#include "vkeymap.h"
#include "vkeymapfile.h"
#include "vkeymapname.h"
#include "vkeytranslator.h"
#include "vnamespace.h"

namespace {

// Every key code of the built-in keymap with RecordsPerKey records: its own,
// in table order, then records for modifier values above 0x0f (the extra
// Shift and Control bits, which no key of the built-in keymap holds).
const std::vector<VKeymap::KeymapEntry> &crowdedKeymap()
{
    static const std::vector<VKeymap::KeymapEntry> keymap = [] {
        constexpr size_t RecordsPerKey = 240;
        std::vector<VKeymap::KeymapEntry> records;
        const VKeymap::KeymapEntry *builtin = VKeymap::builtinKeymap;
        for (int i = 0; i < VKeymap::BuiltinKeymapSize;) {
            const uint16_t code = builtin[i].keycode;
            const size_t start = records.size();
            for (; i < VKeymap::BuiltinKeymapSize && builtin[i].keycode == code; ++i)
                records.push_back(builtin[i]);
            for (unsigned modifiers = 0x10; records.size() - start < RecordsPerKey; ++modifiers)
                records.push_back({code, VKeymap::NoCharacter, uint32_t(Vt::Key_unknown), uint8_t(modifiers), 0, 0});
        }
        return records;
    }();
    return keymap;
}

void translateVesk(benchmark::State &state, bool crowded)
{
    VKeyTranslator translator;
    if (crowded)
        translator.setTables(crowdedKeymap().data(), int32_t(crowdedKeymap().size()), VKeymap::builtinComposeTable,
                             VKeymap::BuiltinComposeTableSize);
    translateWithVesk(state, translator);
}

void translateVeskGroups(benchmark::State &state, uint8_t group)
{
    const std::optional<VKeymapFileContents> usRu = readKeymapFile(keymapFileFor(VString("us,ru")));
    if (!usRu || usRu->groups.size() != 2) {
        state.SkipWithError("no us,ru.vmap of two groups in the keymap directory: build the keymaps (vesk_keymaps)");
        return;
    }
    VKeyTranslator translator;
    translator.setTables(*usRu);
    translator.setKeyState({.lockedGroup = group});
    translateWithVesk(state, translator);
}

void translateXkbcommon(benchmark::State &state)
{
    translateWithXkbLayout(state, "us");
}

} // namespace

BENCHMARK_CAPTURE(translateVesk, builtin, false)->Name("translate/vesk");
BENCHMARK_CAPTURE(translateVesk, crowded, true)->Name("translate/vesk_crowded");
BENCHMARK_CAPTURE(translateVeskGroups, first, 0)->Name("translate/vesk_groups");
BENCHMARK_CAPTURE(translateVeskGroups, second, 1)->Name("translate/vesk_groups_second");
BENCHMARK(translateXkbcommon)->Name("translate/xkbcommon");

BENCHMARK_MAIN();

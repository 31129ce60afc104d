// A shipped keymap, ours beside libxkbcommon: installing it, and typing with it.
//
// install/vesk        what keymap=de makes a keyboard do (loadKeymapFile): the
//                     name found as de.vmap in the keymap directory, the file
//                     read by the keymap reader, the tables installed and their
//                     index built; the previous tables freed. (A real device
//                     adds one LED query.)
// install/vesk_system_file  keymap=system where /etc/vconsole.conf names de
//                     (under a root of the benchmark's own): the file read and
//                     parsed, the name found as de.vmap, read and installed.
// install/vesk_system_console  keymap=system with no file naming a layout: the
//                     console's keymap read through this machine's console
//                     (one ioctl per key of every table a key reaches) and
//                     converted, then installed. Skipped without a console in
//                     Unicode mode.
// install/vesk_groups the same for keymap=us,ru, two groups (us and ru,
//                     switched with Alt+Shift): one index per group.
// read/vesk           the keymap reader alone, on de.vmap (found once): the
//                     file opened, its header judged, its records read and
//                     decoded; the tables freed again. read/vesk_groups the
//                     same on us,ru.vmap.
// install/xkbcommon   xkb_keymap_new_from_names() for de (rules evdev, model
//                     pc105) and xkb_state_new(), from a context made once.
// install/xkbcommon_compose  the same and the en_US.UTF-8 compose table with
//                     its state, which dead keys need (our file carries its
//                     compose records).
// translate/vesk_de   bench_translate's typing stream through translateKey()
//                     with the de keymap, dead keys on as keymap=de has them.
// translate/xkbcommon_de  the same stream through libxkbcommon's de, as
//                     bench_translate's peer does it (no compose).
//
// install/* report the time per installation ("per_install"), read/* per
// reading ("per_read"); translate/* the time per key event ("per_event");
// ours also heap allocations.

#include <benchmark/benchmark.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "allocation_counter.h"
#include "typing.h"
#include "vkeymapfile.h"
#include "vkeymapname.h"
#include "vkeytranslator.h"
#include "vsystemkeyboard.h"

namespace {

// One keymap=NAME (de, or us,ru): the built-in tables back, the old ones
// freed, the file found, read and installed. Not inlined: callgrind counts
// it by name. installed holds the tables the translator points at, as the
// handler does.
__attribute__((noinline)) bool installKeymapVesk(VKeyTranslator &translator,
                                                 std::optional<VKeymapFileContents> &installed, const VString &name)
{
    translator.useBuiltinTables();
    installed.reset();
    installed = readKeymap(name);
    if (!installed)
        return false;
    translator.keyState.composeEnabled = true;
    translator.setTables(*installed);
    return true;
}

xkb_rule_names deNames()
{
    return {"evdev", "pc105", "de", "", ""};
}

// One compilation of de with a state, and (withCompose) the locale's compose
// table with its state; all freed again. Not inlined, for callgrind.
__attribute__((noinline)) bool installKeymapXkb(xkb_context *context, bool withCompose)
{
    const xkb_rule_names names = deNames();
    xkb_keymap *keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    xkb_state *state = keymap ? xkb_state_new(keymap) : nullptr;
    bool made = state != nullptr;
    if (made && withCompose) {
        xkb_compose_table *table =
            xkb_compose_table_new_from_locale(context, "en_US.UTF-8", XKB_COMPOSE_COMPILE_NO_FLAGS);
        xkb_compose_state *composeState = table ? xkb_compose_state_new(table, XKB_COMPOSE_STATE_NO_FLAGS) : nullptr;
        made = composeState != nullptr;
        xkb_compose_state_unref(composeState);
        xkb_compose_table_unref(table);
    }
    xkb_state_unref(state);
    xkb_keymap_unref(keymap);
    return made;
}

void reportPer(benchmark::State &state, const char *counter)
{
    state.counters[counter] =
        benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void reportPerInstall(benchmark::State &state)
{
    reportPer(state, "per_install");
}

void benchInstallVesk(benchmark::State &state, const char *keymap)
{
    const VString name = VString(keymap);
    VKeyTranslator translator;
    std::optional<VKeymapFileContents> installed;
    if (!installKeymapVesk(translator, installed, name)) {
        state.SkipWithError("no such keymap in the keymap directory: build the keymaps (vesk_keymaps)");
        return;
    }
    const AllocationCounter allocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(installKeymapVesk(translator, installed, name));
    const uint64_t allocated = allocations.count();
    reportPerInstall(state);
    state.counters["allocs_per_install"] = double(allocated) / double(state.iterations());
}

void benchReadVesk(benchmark::State &state, const char *keymap)
{
    const VString path = keymapFileFor(VString(keymap));
    if (!readKeymapFile(path)) {
        state.SkipWithError("no such keymap in the keymap directory: build the keymaps (vesk_keymaps)");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(readKeymapFile(path).has_value());
    reportPer(state, "per_read");
}

// A root for keymap=system of the benchmark's own: with /etc/vconsole.conf
// naming de, or with no configuration file and this machine's /dev.
class SystemRoot {
public:
    explicit SystemRoot(bool namingDe)
        : m_path(std::filesystem::temp_directory_path() / ("bench-keymap-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path / "etc");
        if (namingDe)
            std::ofstream(m_path / "etc/vconsole.conf") << "KEYMAP=de-latin1\nXKBLAYOUT=de\n";
        else
            std::filesystem::create_directory_symlink("/dev", m_path / "dev");
        ::setenv(SystemRootVariable, m_path.c_str(), 1);
    }
    ~SystemRoot()
    {
        ::unsetenv(SystemRootVariable);
        std::filesystem::remove_all(m_path);
    }
    SystemRoot(const SystemRoot &) = delete;
    SystemRoot &operator=(const SystemRoot &) = delete;

private:
    std::filesystem::path m_path;
};

void benchInstallVeskSystem(benchmark::State &state, bool fromFile)
{
    const SystemRoot root(fromFile);
    VKeyTranslator translator;
    std::optional<VKeymapFileContents> installed;
    if (!installKeymapVesk(translator, installed, VString(SystemKeymapName))) {
        state.SkipWithError(fromFile ? "no de.vmap in the keymap directory: build the keymaps (vesk_keymaps)"
                                     : "no console in Unicode mode to read");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(installKeymapVesk(translator, installed, VString(SystemKeymapName)));
    reportPerInstall(state);
}

void benchInstallXkb(benchmark::State &state, bool withCompose)
{
    xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context || !installKeymapXkb(context, withCompose)) {
        state.SkipWithError("libxkbcommon could not compile de (or the en_US.UTF-8 compose table)");
    } else {
        for (auto _ : state)
            benchmark::DoNotOptimize(installKeymapXkb(context, withCompose));
        reportPerInstall(state);
    }
    xkb_context_unref(context);
}

void benchTranslateVeskDe(benchmark::State &state)
{
    VKeyTranslator translator;
    std::optional<VKeymapFileContents> installed;
    if (!installKeymapVesk(translator, installed, VString("de"))) {
        state.SkipWithError("no de.vmap in the keymap directory: build the keymaps (vesk_keymaps)");
        return;
    }
    translateWithVesk(state, translator);
}

void benchTranslateXkbDe(benchmark::State &state)
{
    translateWithXkbLayout(state, "de");
}

} // namespace

BENCHMARK_CAPTURE(benchInstallVesk, de, "de")->Name("install/vesk");
BENCHMARK_CAPTURE(benchInstallVesk, us_ru, "us,ru")->Name("install/vesk_groups");
BENCHMARK_CAPTURE(benchReadVesk, de, "de")->Name("read/vesk");
BENCHMARK_CAPTURE(benchReadVesk, us_ru, "us,ru")->Name("read/vesk_groups");
BENCHMARK_CAPTURE(benchInstallVeskSystem, file, true)->Name("install/vesk_system_file");
BENCHMARK_CAPTURE(benchInstallVeskSystem, console, false)->Name("install/vesk_system_console");
BENCHMARK_CAPTURE(benchInstallXkb, plain, false)->Name("install/xkbcommon");
BENCHMARK_CAPTURE(benchInstallXkb, compose, true)->Name("install/xkbcommon_compose");
BENCHMARK(benchTranslateVeskDe)->Name("translate/vesk_de");
BENCHMARK(benchTranslateXkbDe)->Name("translate/xkbcommon_de");

BENCHMARK_MAIN();

// vmaptool from-console: the keymap the kernel holds for the console, as a keymap file.

#include <iostream>
#include <optional>
#include <string>

#include "command.h"
#include "command_options.h"
#include "from_xkb.h"
#include "vconsolekeymap.h"
#include "vconsolekeymapconversion.h"
#include "vkeymapfile.h"
#include "vlinuxkeynames.h"

namespace {

struct FromConsoleOptions {
    std::string tty;  // empty: the first console in Unicode mode
    std::optional<std::string> out;
};

// Returns what is wrong with the command line, or nothing when it is usable; given is filled in
// along the way.
std::optional<std::string> parseOptions(CommandArguments arguments, FromConsoleOptions &given)
{
    CommandOptions options("from-console");
    options.value("--tty", given.tty);
    options.value("-o", given.out);
    if (std::optional<std::string> problem = options.parse(arguments))
        return problem;
    // Can only be checked after parse has run, which is what fills given.out. Being optional, it
    // tells a missing -o from one with an empty value.
    if (!given.out)
        return "from-console needs -o OUT.vmap";
    return std::nullopt;
}

// The limits as from-xkb prints them, but with every key: "count × what (KEY_X KEY_Y)".
std::vector<std::string> limitLines(const VConvertedConsoleKeymap &converted)
{
    std::vector<std::string> lines;
    for (const VConvertedConsoleKeymap::Limit &limit : converted.limits) {
        std::string line = std::to_string(limit.count) + " × " + limit.what;
        // The first key opens the bracket and the later ones follow a space; the bracket is closed
        // below only if there was a key. Two keys give "2 × what (KEY_A KEY_B)", none gives just
        // "2 × what" for a count of 2.
        for (size_t i = 0; i < limit.keycodes.size(); ++i)
            line += (i == 0 ? " (" : " ") + linuxKeyNameOrCode(limit.keycodes[i]);
        lines.push_back(limit.keycodes.empty() ? line : line + ")");
    }
    return lines;
}

// Opens the console, reads its keymap, converts it and writes the file, stopping at the first step
// that fails. The summary goes to stdout only once the file is written, so a failed run prints
// none.
int importConsole(CommandArguments arguments)
{
    FromConsoleOptions options;
    if (const std::optional<std::string> problem = parseOptions(arguments, options))
        return usageError(*problem);
    // Both are filled in by the calls below: opened names the console in later messages, and
    // problem holds the reason of whichever call failed.
    std::string opened, problem;
    const VFd console = openConsoleForKeymap(options.tty, {}, &opened, &problem);
    if (!console.isValid()) {
        std::cerr << "vmaptool: no console keymap to read: " << problem << '\n';
        return 1;
    }
    const std::optional<VConsoleKeymap> keymap = readConsoleKeymap(console.get(), &problem);
    if (!keymap) {
        std::cerr << "vmaptool: " << opened << ": " << problem << '\n';
        return 1;
    }
    const VConvertedConsoleKeymap converted = convertConsoleKeymap(*keymap);
    const std::string &out = *options.out;
    if (!writeKeymapFile(localPath(out.c_str()), converted.keymap.data(), uint32_t(converted.keymap.size()),
                         converted.composeTable.data(), uint32_t(converted.composeTable.size())))
        return 1;
    // conversionSummary takes a ConvertedKeymap, so the console's result is copied into one, its
    // limits already turned into lines of text.
    ConvertedKeymap summarised;
    summarised.keymap = converted.keymap;
    summarised.composeTable = converted.composeTable;
    summarised.limits = limitLines(converted);
    std::cout << out << ": from " << opened << ": " << conversionSummary(summarised) << '\n';
    return 0;
}

}  // namespace

// The argument count is left open, where compile and dump give a fixed number, because --tty may
// be left out; parseOptions does the checking instead.
const Command Commands::fromConsole = {"from-console", "[--tty TTY] -o OUT.vmap",
                                       "write the keymap the kernel holds for the consoles (read through TTY,\n"
                                       "else the first console in Unicode mode) as OUT.vmap, and say what the\n"
                                       "format could not express",
                                       std::nullopt, importConsole};

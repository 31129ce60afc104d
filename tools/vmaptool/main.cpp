// vmaptool: look at, make and edit ".vmap" keymap files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "vkeymaptext.h"
#include "vkeymap.h"
#include "vkeymapfile.h"
#include "vstring.h"
#include "vversion.h"

namespace {

constexpr const char *Version = "vmaptool " VESK_VERSION "\n";

constexpr const char *Usage =
    "vmaptool " VESK_VERSION "\n"
    "Usage: vmaptool COMMAND ARGUMENTS\n"
    "Look at, make and edit .vmap keymap files.\n"
    "\n"
    "Commands:\n"
    "  dump FILE              print the header and the records of FILE as text, one record a line\n"
    "  builtin OUT.vmap       write the built-in US keymap and compose table to OUT.vmap\n"
    "  compile IN.txt OUT.vmap\n"
    "                         write the records of IN.txt (the text that dump prints) to OUT.vmap\n"
    "  --help                 show this text\n"
    "\n"
    "To change a layout: vmaptool dump my.vmap > my.txt, edit my.txt, vmaptool compile my.txt my.vmap.\n"
    "The text format is explained at the top of what dump prints.\n";

// Paths from the command line are bytes in the local encoding.
VString localPath(const char *argument)
{
    return VString::fromLocal8Bit(argument);
}

int dump(const char *path)
{
    const auto contents = readKeymapFile(localPath(path));
    if (!contents)
        return 1;
    std::cout << formatKeymapText({contents->keymap.get(), contents->keymapCount},
                                  {contents->composeTable.get(), contents->composeCount});
    return std::cout.flush() ? 0 : 1;
}

int writeBuiltin(const char *out)
{
    return writeKeymapFile(localPath(out), VKeymap::builtinKeymap, VKeymap::BuiltinKeymapSize,
                           VKeymap::builtinComposeTable, VKeymap::BuiltinComposeTableSize)
               ? 0
               : 1;
}

int compile(const char *in, const char *out)
{
    std::ifstream input(in, std::ios::binary);
    if (!input) {
        std::cerr << "vmaptool: cannot read " << in << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    std::ostringstream text;
    text << input.rdbuf();
    std::string error;
    const std::optional<VKeymapTables> tables = parseKeymapText(text.str(), error);
    if (!tables) {
        std::cerr << in << ":" << error << '\n';
        return 1;
    }
    return writeKeymapFile(localPath(out), tables->keymap.data(), uint32_t(tables->keymap.size()),
                           tables->composeTable.data(), uint32_t(tables->composeTable.size()))
               ? 0
               : 1;
}

int usageError()
{
    std::cerr << Usage;
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return usageError();
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return 0;
    }
    if (command == "--version") {
        std::cout << Version;
        return 0;
    }
    if (command == "dump" && argc == 3)
        return dump(argv[2]);
    if (command == "builtin" && argc == 3)
        return writeBuiltin(argv[2]);
    if (command == "compile" && argc == 4)
        return compile(argv[2], argv[3]);
    return usageError();
}

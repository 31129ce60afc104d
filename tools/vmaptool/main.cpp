// vmaptool: look at, make and edit ".vmap" keymap files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "from_xkb.h"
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
    "  from-xkb --layout L [--variant V] [--options O] [--model M] [--rules R] -o OUT.vmap\n"
    "                         convert an XKB layout of the system's XKB data (rules evdev, model pc105\n"
    "                         unless given; an empty variant or options means none) to OUT.vmap and\n"
    "                         say what the format could not express\n"
    "  --version              print vmaptool's version\n"
    "  --help                 show this text\n"
    "\n"
    "To change a layout: vmaptool dump my.vmap > my.txt, edit my.txt, vmaptool compile my.txt my.vmap.\n"
    "The text format is explained at the top of what dump prints: key codes are Linux key names\n"
    "(KEY_A) or numbers, characters quoted ('a', '\\'', '\\\\'), U+XXXX or none.\n"
    "\n"
    "Exit status:\n"
    "  0  the command ended normally\n"
    "  1  nothing was done: a file could not be read, parsed or written (the reason is on stderr)\n"
    "  2  usage: an unknown command or a wrong number of arguments\n";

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
    if (!std::cout.flush()) {
        std::cerr << "vmaptool: cannot write the text of " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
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
    // An empty file gives no characters, which is not a failure of the read.
    if (input.peek() != std::ifstream::traits_type::eof())
        text << input.rdbuf();
    if (input.bad()) {
        std::cerr << "vmaptool: cannot read " << in << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    VKeymapTextError error;
    const std::optional<VKeymapTables> tables = parseKeymapText(text.str(), error);
    if (!tables) {
        std::cerr << error.message(in) << '\n';
        return 1;
    }
    return writeKeymapFile(localPath(out), tables->keymap.data(), uint32_t(tables->keymap.size()),
                           tables->composeTable.data(), uint32_t(tables->composeTable.size()))
               ? 0
               : 1;
}

int fromXkb(int argc, char **argv);

// A command line that names no command, an unknown one, or gives it the wrong arguments.
int usageError(const std::string &problem)
{
    std::cerr << "vmaptool: " << problem << "\nSee vmaptool --help.\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << Usage;
        return 2;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << Usage;
        return 0;
    }
    if (command == "--version") {
        std::cout << Version;
        return 0;
    }
    const int arguments = argc - 2;
    if (command == "dump")
        return arguments == 1 ? dump(argv[2]) : usageError("dump takes one argument: FILE");
    if (command == "builtin")
        return arguments == 1 ? writeBuiltin(argv[2]) : usageError("builtin takes one argument: OUT.vmap");
    if (command == "compile")
        return arguments == 2 ? compile(argv[2], argv[3]) : usageError("compile takes two arguments: IN.txt OUT.vmap");
    if (command == "from-xkb")
        return fromXkb(argc - 2, argv + 2);
    return usageError("unknown command '" + command + "'; the commands are dump, builtin and compile");
}

namespace {

// from-xkb's options, each with a value; --layout and -o are required.
int fromXkb(int argc, char **argv)
{
    XkbLayoutNames names;
    const char *out = nullptr;
    for (int i = 0; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usageError("from-xkb: " + option + " needs a value");
        const char *value = argv[i + 1];
        if (option == "--layout")
            names.layout = value;
        else if (option == "--variant")
            names.variant = value;
        else if (option == "--options")
            names.options = value;
        else if (option == "--model")
            names.model = value;
        else if (option == "--rules")
            names.rules = value;
        else if (option == "-o")
            out = value;
        else
            return usageError("from-xkb: unknown option '" + option + "'");
    }
    if (names.layout.empty() || !out)
        return usageError("from-xkb needs --layout L and -o OUT.vmap");
    const std::optional<ConvertedKeymap> converted = convertXkbLayout(names);
    if (!converted)
        return 1;
    if (!writeKeymapFile(localPath(out), converted->keymap.data(), uint32_t(converted->keymap.size()),
                         converted->composeTable.data(), uint32_t(converted->composeTable.size())))
        return 1;
    std::cout << out << ": " << conversionSummary(*converted) << '\n';
    return 0;
}

} // namespace

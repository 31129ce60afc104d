// vmaptool: look at, make and edit ".vmap" keymap files.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "check.h"
#include "compare.h"
#include "from_xkb.h"
#include "vkeymaptext.h"
#include "vkeymap.h"
#include "vdir.h"
#include "vkeymapdirectories.h"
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
    "  list                   list the keymaps that keymap=NAME finds (in VESK_KEYMAP_PATH, else the\n"
    "                         installed ones), with the layout and variant that each name reads as\n"
    "  compare FILE --layout L [--variant V] [--options O]\n"
    "                         translate every key with FILE and with the XKB layout, print the differences\n"
    "  check FILE             whether the plugin loads FILE, and records that cannot work as meant\n"
    "  from-xkb --layout L [--variant V] [--options O] [--model M] [--rules R] [--no-check] -o OUT.vmap\n"
    "                         convert an XKB layout of the system's XKB data (rules evdev, model pc105\n"
    "                         unless given; an empty variant or options means none) to OUT.vmap, say\n"
    "                         what the format could not express, then compare OUT.vmap with the layout\n"
    "                         and print what differs outside the format's limits (--no-check: do not)\n"
    "  --version              print vmaptool's version\n"
    "  --help                 show this text\n"
    "\n"
    "To change a layout: vmaptool dump my.vmap > my.txt, edit my.txt, vmaptool compile my.txt my.vmap.\n"
    "The text format is explained at the top of what dump prints: key codes are Linux key names\n"
    "(KEY_A) or numbers, characters quoted ('a', '\\'', '\\\\'), U+XXXX or none.\n"
    "\n"
    "Exit status:\n"
    "  0  the command ended normally\n"
    "  1  nothing was done: a file could not be read, parsed or written, or list found none (see stderr)\n"
    "  2  usage: an unknown command or a wrong number of arguments\n"
    "compare also exits with 1 when differences remain outside the format's limits, from-xkb\n"
    "when the file it wrote has such differences (the file is kept), and check when it finds a\n"
    "problem.\n";

// Paths from the command line are bytes in the local encoding.
VString localPath(const char *argument)
{
    return VString::fromLocal8Bit(argument);
}

int dump(const char *path)
{
    // contents owns both arrays, so it has to live until the text is made from the pointers into
    // them.
    const auto contents = readKeymapFile(localPath(path));
    if (!contents)
        return 1;
    std::cout << formatKeymapText({contents->keymap.get(), contents->keymapCount},
                                  {contents->composeTable.get(), contents->composeCount});
    // Output is buffered, so a full disk may show up only at the flush; without it the command
    // could end with 0 after losing text.
    if (!std::cout.flush()) {
        std::cerr << "vmaptool: cannot write the text of " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

int writeBuiltin(const char *out)
{
    // The result of the write becomes the exit status: true gives 0, false gives 1.
    return writeKeymapFile(localPath(out), VKeymap::builtinKeymap, VKeymap::BuiltinKeymapSize,
                           VKeymap::builtinComposeTable, VKeymap::BuiltinComposeTableSize)
               ? 0
               : 1;
}

int compile(const char *in, const char *out)
{
    // Binary mode hands the bytes to the parser unchanged, line ends included.
    std::ifstream input(in, std::ios::binary);
    if (!input) {
        std::cerr << "vmaptool: cannot read " << in << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    std::ostringstream text;
    // An empty file gives no characters, which is not a failure of the read.
    if (input.peek() != std::ifstream::traits_type::eof())
        text << input.rdbuf();
    // Meeting the end at once sets only the end flag, which bad() does not report, so an empty
    // file goes on to the parser as empty text.
    if (input.bad()) {
        std::cerr << "vmaptool: cannot read " << in << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    VKeymapTextError error;
    // The whole text is parsed before the write starts, so a syntax error leaves an existing OUT
    // as it was. The parser does not know the file's name; it is added when the message is made.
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

// Where a keymap name reads as LAYOUT-VARIANT (de-nodeadkeys, us-alt-intl), or as
// a layout alone (de): lower-case letters, then the variant after the first '-'.
struct LayoutName {
    // Not empty in a value that layoutOf gives, while an empty variant means that the name had no
    // dash.
    std::string layout;
    std::string variant;
};

std::optional<LayoutName> layoutOf(const std::string &name)
{
    // Only the first dash splits: us-alt-intl gives layout us and variant alt-intl. Without a
    // dash, substr up to npos takes the entire name, so de is a layout alone.
    const size_t dash = name.find('-');
    const std::string layout = name.substr(0, dash);
    const std::string variant = dash == std::string::npos ? std::string() : name.substr(dash + 1);
    const auto allOf = [](const std::string &text, const char *allowed) {
        return text.find_first_not_of(allowed) == std::string::npos;
    };
    // A name such as DE or my_keys gives no reading; listKeymaps still shows it, only without a
    // layout beside it.
    if (layout.empty() || !allOf(layout, "abcdefghijklmnopqrstuvwxyz"))
        return std::nullopt;
    // A dash with nothing after it, as in de-, is refused rather than read as a layout alone.
    if (dash != std::string::npos && (variant.empty() || !allOf(variant, "abcdefghijklmnopqrstuvwxyz0123456789_-")))
        return std::nullopt;
    return LayoutName{layout, variant};
}

// The keymaps keymap=NAME finds, directory by directory in search order; a
// name that an earlier directory has too is shown, but marked as not used.
int listKeymaps()
{
    const VStringList directories = keymapDirectories();
    constexpr std::string_view Suffix = ".vmap";
    // Shared by all directories, since a name counts as used where it is first found.
    std::set<std::string> seen;
    for (const VString &directory : directories) {
        VDir dir(directory);
        dir.setFilter(VDir::Files);
        std::vector<std::string> names;
        for (const VString &entry : dir.entryList()) {
            const std::string file = entry.toLocal8Bit();
            // The size test keeps out a file named just .vmap, which would give an empty name.
            // de.vmap has 7 characters, more than the suffix's 5, and gives de.
            if (file.size() > Suffix.size() && file.ends_with(Suffix))
                names.push_back(file.substr(0, file.size() - Suffix.size()));
        }
        // A directory without keymaps gets no heading.
        if (names.empty())
            continue;
        std::cout << "Keymaps in " << directory.toLocal8Bit() << ":\n";
        for (const std::string &name : names) {
            std::string about;
            if (const std::optional<LayoutName> layout = layoutOf(name)) {
                about = "layout " + layout->layout;
                if (!layout->variant.empty())
                    about += ", variant " + layout->variant;
            }
            // insert() reports false for a name already in the set. Names that read as no layout
            // are recorded too, so their repeats are marked as well.
            if (!seen.insert(name).second)
                about += std::string(about.empty() ? "" : " ") + "(not used: found in an earlier directory)";
            std::cout << "  " << name;
            // Lines the remarks up: after de come 21 - 2 = 19 spaces. A name of 20 characters or
            // more gets a single space, which also keeps the unsigned subtraction from wrapping
            // round.
            if (!about.empty())
                std::cout << std::string(name.size() < 20 ? 21 - name.size() : 1, ' ') << about;
            std::cout << '\n';
        }
    }
    // Tested before seen, which is empty in this case too, so that the message names the right
    // cause.
    if (directories.empty()) {
        std::cerr << "vmaptool: no keymap directory to look in\n";
        return 1;
    }
    if (seen.empty()) {
        std::cerr << "vmaptool: no keymaps (NAME.vmap) in";
        for (const VString &directory : directories)
            std::cerr << ' ' << directory.toLocal8Bit();
        std::cerr << '\n';
        return 1;
    }
    return 0;
}
// Declared here because main calls it and its body follows main. The unnamed namespace blocks of
// one source file are the same namespace, so both name one function.
int fromXkb(int argc, char **argv);

// A command line that names no command, an unknown one, or gives it the wrong arguments.
int usageError(const std::string &problem)
{
    // Callers return this result directly, which ends the command with status 2 before it reads or
    // writes a file.
    std::cerr << "vmaptool: " << problem << "\nSee vmaptool --help.\n";
    return 2;
}

// The field of names that a layout option sets, or null for another option.
std::string *layoutOption(XkbLayoutNames &names, const std::string &option)
{
    // The pointer leads into names, so writing through it sets the option; it is valid only as
    // long as names is.
    return option == "--layout"    ? &names.layout
         : option == "--variant" ? &names.variant
         : option == "--options" ? &names.options
         : option == "--model"   ? &names.model
         : option == "--rules"   ? &names.rules
                                 : nullptr;
}

// compare FILE --layout L [--variant V] [--options O], the options in any order
// (rules evdev, model pc105).
int compare(int arguments, char **argv)
{
    // Checked first because argv[0] is taken as FILE below.
    if (arguments < 1)
        return usageError("compare takes FILE --layout L [--variant V] [--options O]");
    XkbLayoutNames names;
    // Options come in pairs after FILE: for my.vmap --layout de --variant nodeadkeys, i is 1 and
    // then 3. An option given twice keeps its last value.
    for (int i = 1; i < arguments; i += 2) {
        const std::string option = argv[i];
        // layoutOption also knows --model and --rules, which from-xkb accepts, so they are turned
        // away here and names keeps its defaults for them.
        std::string *value = option == "--model" || option == "--rules" ? nullptr : layoutOption(names, option);
        if (!value)
            return usageError("compare: unknown option '" + option + "'");
        // Guards the read of argv[i + 1] when an option ends the command line.
        if (i + 1 >= arguments)
            return usageError("compare: " + option + " needs a value");
        *value = argv[i + 1];
    }
    // Catches an empty --layout value as well as a missing option.
    if (names.layout.empty())
        return usageError("compare needs --layout L");
    return compareCommand(argv[0], names);
}

} // namespace

int main(int argc, char **argv)
{
    // Naming no command is a usage error, so the text goes to stderr with status 2; asked for with
    // --help, the same text goes to stdout with status 0.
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
    // Counts what follows the command word. The commands with a fixed number of arguments compare
    // it before they read argv[2] or argv[3].
    const int arguments = argc - 2;
    if (command == "dump")
        return arguments == 1 ? dump(argv[2]) : usageError("dump takes one argument: FILE");
    if (command == "builtin")
        return arguments == 1 ? writeBuiltin(argv[2]) : usageError("builtin takes one argument: OUT.vmap");
    if (command == "compile")
        return arguments == 2 ? compile(argv[2], argv[3]) : usageError("compile takes two arguments: IN.txt OUT.vmap");
    if (command == "list")
        return arguments == 0 ? listKeymaps() : usageError("list takes no arguments");
    // compare and from-xkb take a varying number of options and check them themselves. They get
    // argv moved on by two, so their argv[0] is the first argument, not the program.
    if (command == "compare")
        return compare(arguments, argv + 2);
    if (command == "check")
        return arguments == 1 ? checkCommand(argv[2]) : usageError("check takes one argument: FILE");
    if (command == "from-xkb")
        return fromXkb(arguments, argv + 2);
    // A new command needs its name in this message and in Usage, besides a branch above.
    return usageError("unknown command '" + command + "'; the commands are dump, builtin, compile, list, compare, check and from-xkb");
}

namespace {

// from-xkb's options, each with a value but --no-check; --layout and -o are required.
int fromXkb(int argc, char **argv)
{
    XkbLayoutNames names;
    const char *out = nullptr;
    bool check = true;
    // Steps over an option and its value together. i has to be signed, because --no-check can take
    // it to -1 for a moment.
    for (int i = 0; i < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--no-check") {
            check = false;
            // --no-check has no value, so the step of two is cut to one: at i = 0 this gives -1
            // and the loop goes on at 1.
            --i;
            continue;
        }
        std::string *name = layoutOption(names, option);
        // A null name is expected for -o, whose value goes to out, and means an unknown option
        // otherwise.
        if (!name && option != "-o")
            return usageError("from-xkb: unknown option '" + option + "'");
        if (i + 1 >= argc)
            return usageError("from-xkb: " + option + " needs a value");
        if (name)
            *name = argv[i + 1];
        else
            out = argv[i + 1];
    }
    // out is still null if -o was not given.
    if (names.layout.empty() || !out)
        return usageError("from-xkb needs --layout L and -o OUT.vmap");
    // Conversion comes before the write, so a layout that cannot be converted leaves an existing
    // OUT as it was.
    const std::optional<ConvertedKeymap> converted = convertXkbLayout(names);
    if (!converted)
        return 1;
    if (!writeKeymapFile(localPath(out), converted->keymap.data(), uint32_t(converted->keymap.size()),
                         converted->composeTable.data(), uint32_t(converted->composeTable.size())))
        return 1;
    std::cout << out << ": " << conversionSummary(*converted) << '\n';
    // With --no-check the status says only that the layout was converted and the file written.
    if (!check)
        return 0;

    // The file as the plugin reads it, beside the layout: what differs is a
    // fault of the converter; the file stays for vmaptool compare to show.
    const std::optional<std::vector<KeymapDifference>> differences = compareFile(out, names);
    // No value means that the comparison could not be made, which is not the same as a list
    // without differences. The file has been written by then and stays.
    if (!differences)
        return 1;
    printDifferences(std::cout, *differences, Shown::Failures, std::string(out) + ": compared with the layout: ");
    // Differences within the format's limits do not count as failures, so they leave the status at
    // 0.
    if (!anyFailure(*differences))
        return 0;
    std::cerr << "vmaptool: " << out << " is written, but it differs from the layout outside the format's limits\n";
    return 1;
}

} // namespace

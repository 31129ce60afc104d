// vmaptool: look at, make and edit ".vmap" keymap files. This file finds the
// command a command line names and runs it; each command has a file of its own.

#include <iostream>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

#include "command.h"
#include "shown_text.h"
#include "vversion.h"

namespace {

// In the order the usage text lists them.
const Command *const commands[] = {
    &Commands::dump,    &Commands::builtin, &Commands::compile, &Commands::list,
    &Commands::compare, &Commands::check,   &Commands::fromXkb, &Commands::fromConsole,
};

constexpr const char *Version = "vmaptool " VESK_VERSION "\n";

constexpr const char *UsageStart =
    "vmaptool " VESK_VERSION "\n"
    "Usage: vmaptool COMMAND ARGUMENTS\n"
    "Look at, make and edit .vmap keymap files.\n"
    "\n"
    "Commands:\n";

constexpr const char *UsageEnd =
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

// One entry of the command list: what to type, then the description in a
// column of its own, on the next line when what to type is too long.
void appendEntry(std::string &text, std::string_view typed, std::string_view description)
{
    constexpr size_t Indent = 2;
    constexpr size_t DescriptionColumn = 25;
    const std::string descriptionIndent(DescriptionColumn, ' ');
    text.append(Indent, ' ').append(typed);
    if (Indent + typed.size() + 2 <= DescriptionColumn)
        text.append(DescriptionColumn - Indent - typed.size(), ' ');
    else
        text.append("\n").append(descriptionIndent);
    for (size_t start = 0;;) {
        const size_t end = description.find('\n', start);
        text.append(description.substr(start, end - start));
        if (end == std::string_view::npos)
            break;
        text.append("\n").append(descriptionIndent);
        start = end + 1;
    }
    text.append("\n");
}

std::string usage()
{
    std::string text = UsageStart;
    for (const Command *command : commands)
        appendEntry(text, *command->synopsis ? std::string(command->name) + ' ' + command->synopsis : command->name,
                    command->description);
    appendEntry(text, "--version", "print vmaptool's version");
    appendEntry(text, "-h, --help", "show this text");
    return text + UsageEnd;
}

// "dump, builtin, ... and from-xkb"
std::string commandNames()
{
    std::string names;
    for (const Command *command : commands) {
        if (!names.empty())
            names += command == commands[std::size(commands) - 1] ? " and " : ", ";
        names += command->name;
    }
    return names;
}

const Command *findCommand(std::string_view name)
{
    for (const Command *command : commands) {
        if (command->name == name)
            return command;
    }
    return nullptr;
}

// "compile takes two arguments: IN.txt OUT.vmap"
std::string wrongArgumentCount(const Command &command, size_t count)
{
    const std::string takes = std::string(command.name) + " takes ";
    switch (count) {
    case 0:
        return takes + "no arguments";
    case 1:
        return takes + "one argument: " + command.synopsis;
    case 2:
        return takes + "two arguments: " + command.synopsis;
    default:
        return takes + std::to_string(count) + " arguments: " + command.synopsis;
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::cerr << usage();
        return 2;
    }
    const std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        std::cout << usage();
        return 0;
    }
    if (name == "--version") {
        std::cout << Version;
        return 0;
    }
    const Command *command = findCommand(name);
    if (!command)
        return usageError("unknown command " + quotedText(name) + "; the commands are " + commandNames());
    const CommandArguments arguments(argv + 2, size_t(argc - 2));
    if (command->argumentCount && arguments.size() != *command->argumentCount)
        return usageError(wrongArgumentCount(*command, *command->argumentCount));
    // The keymap file format bounds what a file can ask for, but a machine
    // may still have less: that ends the command like any other failure.
    try {
        return command->run(arguments);
    } catch (const std::bad_alloc &) {
        std::cerr << "vmaptool: " << command->name << ": not enough memory\n";
        return 1;
    }
}

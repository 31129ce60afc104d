#pragma once
// The commands of vmaptool, one file each (NAME_command.cpp), and what they
// share: the way a wrong command line is reported, and paths as the system
// takes them.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vkeymap.h"
#include "vkeymapfile.h"
#include "vstring.h"

// What a command is given: the arguments after its name.
using CommandArguments = std::span<char *const>;

// One command: its line of the usage text, and what runs it. The usage text,
// the list of commands and the message for a wrong number of arguments are
// all made from these fields.
struct Command {
    const char *name;
    const char *synopsis;     // what follows the name on the command line
    const char *description;  // its lines in the usage text, '\n' between them
    // A command of fixed arguments (the words of synopsis) runs only with that
    // many; none for a command that reads its arguments itself.
    std::optional<size_t> argumentCount;
    int (*run)(CommandArguments arguments);
};

namespace Commands {
extern const Command dump;
extern const Command builtin;
extern const Command compile;
extern const Command list;
extern const Command compare;
extern const Command check;
extern const Command fromXkb;
extern const Command fromConsole;
} // namespace Commands

// Says what is wrong with the command line on stderr and gives exit status 2.
int usageError(const std::string &problem);

// Paths from the command line are bytes in the local encoding.
VString localPath(const char *argument);

// Writes the records to path: a keymap file of version 1 for one layout, of
// version 2 where there are layout groups. False, with the writer's warning,
// where it cannot.
bool writeKeymapRecords(const VString &path, const std::vector<VKeymap::KeymapEntry> &keymap,
                        const std::vector<VKeymap::ComposeEntry> &composeTable,
                        const std::vector<VKeymapFileGroup> &groups, int32_t groupLed);

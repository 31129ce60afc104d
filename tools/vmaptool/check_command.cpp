// vmaptool check FILE: whether the plugin loads FILE (a path or a keymap name), and the records
// that cannot work as meant.

#include "check.h"
#include "command.h"
#include "keymap_argument.h"

namespace {

int checkFile(CommandArguments arguments)
{
    return runOnKeymap(arguments[0], checkCommand);
}

} // namespace

const Command Commands::check = {
    "check", "FILE", "whether the plugin loads FILE, and records that cannot work as meant", 1, checkFile};

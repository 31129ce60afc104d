// vmaptool check FILE: whether the plugin loads FILE, and the records that cannot work as meant.

#include "check.h"
#include "command.h"

namespace {

int checkFile(CommandArguments arguments)
{
    return checkCommand(arguments[0]);
}

} // namespace

const Command Commands::check = {
    "check", "FILE", "whether the plugin loads FILE, and records that cannot work as meant", 1, checkFile};

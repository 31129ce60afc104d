// vmaptool builtin OUT.vmap: the built-in tables as a keymap file to start from.

#include "command.h"
#include "vkeymap.h"
#include "vkeymapfile.h"

namespace {

int writeBuiltin(CommandArguments arguments)
{
    return writeKeymapFile(localPath(arguments[0]), VKeymap::builtinKeymap, VKeymap::BuiltinKeymapSize,
                           VKeymap::builtinComposeTable, VKeymap::BuiltinComposeTableSize)
               ? 0
               : 1;
}

} // namespace

const Command Commands::builtin = {
    "builtin", "OUT.vmap", "write the built-in US keymap and compose table to OUT.vmap", 1, writeBuiltin};

// vmaptool dump FILE: a keymap file as the text that compile reads; FILE may
// be a keymap's name, as keymap= takes it.

#include <cerrno>
#include <cstring>
#include <iostream>

#include "command.h"
#include "keymap_argument.h"
#include "shown_text.h"
#include "vkeymapfile.h"
#include "vkeymaptext.h"

namespace {

int dumpFile(const char *path)
{
    const auto contents = readKeymapFile(localPath(path));
    if (!contents)
        return 1;
    std::cout << formatKeymapText({contents->keymap.get(), contents->keymapCount},
                                  {contents->composeTable.get(), contents->composeCount}, contents->groups,
                                  contents->groupLed);
    if (!std::cout.flush()) {
        std::cerr << "vmaptool: cannot write the text of " << shownText(path) << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

int dumpKeymap(CommandArguments arguments)
{
    return runOnKeymap(arguments[0], dumpFile);
}

} // namespace

const Command Commands::dump = {
    "dump", "FILE", "print the header and the records of FILE as text, one record a line;\n"
    "FILE, here and for compare and check, may be a keymap's name as\n"
    "keymap=NAME takes it (de, us,ru, system)", 1, dumpKeymap};

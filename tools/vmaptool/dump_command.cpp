// vmaptool dump FILE: a keymap file as the text that compile reads.

#include <cerrno>
#include <cstring>
#include <iostream>

#include "command.h"
#include "shown_text.h"
#include "vkeymapfile.h"
#include "vkeymaptext.h"

namespace {

int dumpFile(CommandArguments arguments)
{
    const char *path = arguments[0];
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

} // namespace

const Command Commands::dump = {
    "dump", "FILE", "print the header and the records of FILE as text, one record a line", 1, dumpFile};

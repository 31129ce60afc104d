// vmaptool compile IN.txt OUT.vmap: the text that dump prints, edited or not, as a keymap file.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "command.h"
#include "vkeymapfile.h"
#include "vkeymaptext.h"

namespace {

// The whole file; none, after saying why on stderr, when it cannot be read.
std::optional<std::string> readText(const char *path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::cerr << "vmaptool: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file gives no characters, which is not a failure of the read.
    if (input.peek() != std::ifstream::traits_type::eof())
        text << input.rdbuf();
    if (input.bad()) {
        std::cerr << "vmaptool: cannot read " << path << ": " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    return text.str();
}

int compileText(CommandArguments arguments)
{
    const char *in = arguments[0];
    const std::optional<std::string> text = readText(in);
    if (!text)
        return 1;
    VKeymapTextError error;
    const std::optional<VKeymapTables> tables = parseKeymapText(*text, error);
    if (!tables) {
        std::cerr << error.message(in) << '\n';
        return 1;
    }
    const VString out = localPath(arguments[1]);
    const uint32_t keymapCount = uint32_t(tables->keymap.size());
    const uint32_t composeCount = uint32_t(tables->composeTable.size());
    // A text with group lines makes a keymap file of groups (version 2).
    const bool written = tables->groups.empty()
                           ? writeKeymapFile(out, tables->keymap.data(), keymapCount, tables->composeTable.data(),
                                             composeCount)
                           : writeGroupedKeymapFile(out, tables->keymap.data(), keymapCount,
                                                    tables->composeTable.data(), composeCount, tables->groups,
                                                    tables->groupLed);
    return written ? 0 : 1;
}

} // namespace

const Command Commands::compile = {
    "compile", "IN.txt OUT.vmap", "write the records of IN.txt (the text that dump prints) to OUT.vmap", 2,
    compileText};

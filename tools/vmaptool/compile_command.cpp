// vmaptool compile IN.txt OUT.vmap: the text that dump prints, edited or not, as a keymap file.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "command.h"
#include "shown_text.h"
#include "vkeymapfile.h"
#include "vkeymaptext.h"

namespace {

// The longest text compile reads: what dump prints of the largest keymap
// file there may be (vkeymapfileformat.h), with the longest fields and
// comments, is some 17 MB. IN.txt may be a pipe or a device, which need not
// end at all.
constexpr size_t MaxTextBytes = 32 * 1024 * 1024;

// The whole file; none, after saying why on stderr, when it cannot be read
// or is longer than a keymap text can be.
std::optional<std::string> readText(const char *path)
{
    const auto cannotRead = [&](const std::string &reason) {
        std::cerr << "vmaptool: cannot read " << shownText(path) << ": " << reason << '\n';
        return std::nullopt;
    };
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return cannotRead(std::strerror(errno));
    std::string text;
    char chunk[64 * 1024];
    while (input) {
        input.read(chunk, sizeof chunk);
        text.append(chunk, size_t(input.gcount()));
        if (text.size() > MaxTextBytes)
            return cannotRead("longer than " + std::to_string(MaxTextBytes / (1024 * 1024))
                              + " MiB, which no keymap text is");
    }
    if (input.bad())
        return cannotRead(std::strerror(errno));
    return text;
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
        // The reason quotes the word at fault as it stands in the text.
        const VKeymapTextError shown{error.line, shownText(error.reason)};
        std::cerr << shown.message(shownText(in)) << '\n';
        return 1;
    }
    // A text with group lines makes a keymap file of groups (version 2).
    const bool written = writeKeymapRecords(localPath(arguments[1]), tables->keymap, tables->composeTable,
                                            tables->groups, tables->groupLed);
    return written ? 0 : 1;
}

} // namespace

const Command Commands::compile = {
    "compile", "IN.txt OUT.vmap", "write the records of IN.txt (the text that dump prints) to OUT.vmap", 2,
    compileText};

// vmaptool from-xkb: an XKB layout of the system converted to a keymap file,
// then compared with the layout unless --no-check.

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "command_options.h"
#include "compare.h"
#include "from_xkb.h"
#include "shown_text.h"
#include "vkeymapfile.h"

namespace {

struct FromXkbOptions {
    XkbLayoutNames names;
    std::optional<std::string> out;
    bool noCheck = false;
};

// given from the options, in any order; what is wrong with them, if anything.
// --layout and -o are required.
std::optional<std::string> parseOptions(CommandArguments arguments, FromXkbOptions &given)
{
    CommandOptions options("from-xkb");
    addLayoutOptions(options, given.names);
    options.value("-o", given.out);
    options.flag("--no-check", given.noCheck);
    if (std::optional<std::string> problem = options.parse(arguments))
        return problem;
    if (given.names.layout.empty() || !given.out)
        return "from-xkb needs --layout L and -o OUT.vmap";
    return std::nullopt;
}

// The file as the plugin reads it, beside the layout: what differs is a
// fault of the converter; the file stays for vmaptool compare to show.
int checkWritten(const std::string &out, const XkbLayoutNames &names)
{
    const std::optional<FileComparison> comparison = compareFile(out.c_str(), names);
    if (!comparison)
        return 1;
    printDifferences(std::cout, comparison->differences, Shown::Failures,
                     out + ": compared with the layout: ", comparison->presses);
    if (!anyFailure(comparison->differences))
        return 0;
    std::cerr << "vmaptool: " << shownText(out)
              << " is written, but it differs from the layout outside the format's limits\n";
    return 1;
}

int convertAndCheck(CommandArguments arguments)
{
    FromXkbOptions options;
    if (const std::optional<std::string> problem = parseOptions(arguments, options))
        return usageError(*problem);
    const std::optional<ConvertedKeymap> converted = convertXkbLayout(options.names);
    if (!converted)
        return 1;
    const std::string &out = *options.out;
    if (!writeKeymapRecords(localPath(out.c_str()), converted->keymap, converted->composeTable, converted->groups,
                            converted->groupLed))
        return 1;
    std::cout << out << ": " << conversionSummary(*converted) << '\n';
    // Without a compose table there is nothing to compare the dead keys with:
    // the keymap is written, but it is not what the layout types.
    if (converted->composeTableMissing) {
        std::cerr << "vmaptool: " << shownText(out) << " is written, but its dead keys compose nothing\n";
        return 1;
    }
    return options.noCheck ? 0 : checkWritten(out, options.names);
}

} // namespace

const Command Commands::fromXkb = {
    "from-xkb", "--layout L [--variant V] [--options O] [--model M] [--rules R] [--no-check] -o OUT.vmap",
    "convert an XKB layout of the system's XKB data (rules evdev, model pc105\n"
    "unless given; an empty variant or options means none) to OUT.vmap, say\n"
    "what the format could not express, then compare OUT.vmap with the layout\n"
    "and print what differs outside the format's limits (--no-check: do not);\n"
    "layouts L1,L2 (variants V1,V2) make one keymap of groups that the\n"
    "options switch (--options grp:alt_shift_toggle)",
    std::nullopt, convertAndCheck};

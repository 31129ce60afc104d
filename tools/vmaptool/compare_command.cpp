// vmaptool compare FILE --layout L [--variant V] [--options O] [--model M]
// [--rules R]: the options in any order, rules evdev and model pc105 unless given,
// as from-xkb takes them, so a file made with any of them can be compared again.
// FILE may be a keymap's name, as keymap= takes it.

#include <optional>
#include <string>

#include "command.h"
#include "command_options.h"
#include "compare.h"
#include "keymap_argument.h"

namespace {

constexpr const char *Synopsis = "FILE --layout L [--variant V] [--options O] [--model M] [--rules R]";

int compareWithOptions(CommandArguments arguments)
{
    if (arguments.empty())
        return usageError(std::string("compare takes ") + Synopsis);
    XkbLayoutNames names;
    CommandOptions options("compare");
    addLayoutOptions(options, names);
    if (const std::optional<std::string> problem = options.parse(arguments.subspan(1)))
        return usageError(*problem);
    if (names.layout.empty())
        return usageError("compare needs --layout L");
    return runOnKeymap(arguments[0], [&names](const char *path) { return compareCommand(path, names); });
}

} // namespace

const Command Commands::compare = {
    "compare", Synopsis, "translate every key with FILE and with the XKB layout, print the differences",
    std::nullopt, compareWithOptions};

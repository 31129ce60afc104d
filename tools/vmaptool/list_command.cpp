// vmaptool list: the keymaps that keymap=NAME finds, and the layout each name reads as.

#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "command.h"
#include "shown_text.h"
#include "vkeymapdirectories.h"
#include "vkeymapname_search.h"

namespace {

// Where a keymap name (or one of its layouts joined by ',') reads as
// LAYOUT-VARIANT (de-nodeadkeys, us-alt-intl), or as a layout alone (de):
// lower-case letters, then the variant after the first '-'.
struct LayoutName {
    std::string layout;
    std::string variant;
};

std::optional<LayoutName> layoutOf(const std::string &name)
{
    const size_t dash = name.find('-');
    const std::string layout = name.substr(0, dash);
    const std::string variant = dash == std::string::npos ? std::string() : name.substr(dash + 1);
    const auto allOf = [](const std::string &text, const char *allowed) {
        return text.find_first_not_of(allowed) == std::string::npos;
    };
    if (layout.empty() || !allOf(layout, "abcdefghijklmnopqrstuvwxyz"))
        return std::nullopt;
    if (dash != std::string::npos && (variant.empty() || !allOf(variant, "abcdefghijklmnopqrstuvwxyz0123456789_-")))
        return std::nullopt;
    return LayoutName{layout, variant};
}

// What a name reads as: a layout (de-nodeadkeys: "layout de, variant
// nodeadkeys"), or layouts joined by ',' as the groups of one keymap (us,ru:
// "layouts us and ru"; us,ru-phonetic: "layouts us and ru (variant
// phonetic)"); empty for a name that reads as neither.
std::string layoutsOf(const std::string &name)
{
    std::vector<LayoutName> layouts;
    for (size_t start = 0;;) {
        const size_t comma = name.find(',', start);
        const std::optional<LayoutName> layout = layoutOf(name.substr(start, comma - start));
        if (!layout)
            return {};
        layouts.push_back(*layout);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (layouts.size() == 1)
        return "layout " + layouts[0].layout + (layouts[0].variant.empty() ? "" : ", variant " + layouts[0].variant);
    std::string about = "layouts ";
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (i)
            about += i + 1 == layouts.size() ? " and " : ", ";
        about += layouts[i].layout;
        if (!layouts[i].variant.empty())
            about += " (variant " + layouts[i].variant + ")";
    }
    return about;
}

// One line of the list: the name, then its layout and whether it is used.
void printKeymap(const std::string &name, bool shadowed)
{
    std::string about = layoutsOf(name);
    if (shadowed)
        about += std::string(about.empty() ? "" : " ") + "(not used: found in an earlier directory)";
    std::cout << "  " << name;
    if (!about.empty())
        std::cout << std::string(name.size() < 20 ? 21 - name.size() : 1, ' ') << about;
    std::cout << '\n';
}

// The keymaps keymap=NAME finds, directory by directory in search order; a
// name that an earlier directory has too is shown, but marked as not used.
int listKeymaps(CommandArguments)
{
    const VStringList directories = keymapDirectories();
    std::set<std::string> seen;
    for (const VString &directory : directories) {
        const std::vector<std::string> names = keymapNamesIn(directory);
        if (names.empty())
            continue;
        std::cout << "Keymaps in " << directory.toLocal8Bit() << ":\n";
        for (const std::string &name : names)
            printKeymap(name, !seen.insert(name).second);
    }
    if (directories.empty()) {
        std::cerr << "vmaptool: no keymap directory to look in\n";
        return 1;
    }
    if (seen.empty()) {
        std::cerr << "vmaptool: no keymaps (NAME.vmap) in";
        for (const VString &directory : directories)
            std::cerr << ' ' << shownText(directory.toLocal8Bit());
        std::cerr << '\n';
        return 1;
    }
    return 0;
}

} // namespace

const Command Commands::list = {
    "list", "",
    "list the keymaps that keymap=NAME finds (in VESK_KEYMAP_PATH, else the\n"
    "installed ones), with the layouts and variants that each name reads as",
    0, listKeymaps};

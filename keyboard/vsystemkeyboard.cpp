/*
 * Chooses a keymap from the system's own keyboard configuration. readSystemKeymap() takes the
 * first configuration file that names a layout, turns its layout, variant and options into a
 * keymap name and reads that keymap; when neither file names one, it converts the console's keymap
 * instead. rememberConsoleKeymap() fills a process-wide copy that stands in when the console can
 * no longer be read, so it has to run before the console is muted. Unusable configuration files
 * are passed over with a debug line, and failure comes back as no value.
 */
#include "vsystemkeyboard.h"


#include <algorithm>
#include <vector>

#include "vconsolekeymap.h"
#include "vconsolekeymapconversion.h"
#include "venvironment.h"
#include "vfile.h"
#include "vinputlogging.h"
#include "vkeymapname.h"
#include "vlogging.h"
#include "vshellvariables.h"

namespace {

// The order is the precedence: the first file that parses and names a layout wins, and the second
// is then not opened.
constexpr const char *ConfigurationFiles[] = {"/etc/vconsole.conf", "/etc/default/keyboard"};
// The switch that the shipped keymaps of several layouts have.
constexpr std::string_view ShippedGroupSwitch = "grp:alt_shift_toggle";
// Larger than any keyboard configuration; a file beyond it is not one.
constexpr int64_t MostBytesRead = 1 << 20;

// The prefix for the configuration paths, also handed to the console functions. When the variable
// is unset, the prefix is empty and the paths are used as written.
std::string systemRoot()
{
    return vgetenv(SystemRootVariable).value_or(std::string());
}

void skipped(const std::string &path, const std::string &reason)
{
    vCDebug(inputCategory()) << "keymap=system: skipped" << VString::fromLocal8Bit(path) << std::string_view(reason);
}

// The file's bytes; none, after a debug line, when it cannot be read.
std::optional<std::string> readConfiguration(const std::string &path)
{
    VFile file(VString::fromLocal8Bit(path));
    if (!file.open(VFile::ReadOnly, VFile::RegularFileOnly)) {
        skipped(path, "(" + file.errorString() + ")");
        return std::nullopt;
    }
    std::string bytes;
    char buffer[4096];
    for (int64_t n; (n = file.read(buffer, sizeof buffer)) != 0;) {
        // The size is checked before appending, so bytes never exceeds MostBytesRead: 1048576
        // bytes are accepted, one more is not.
        if (n < 0 || int64_t(bytes.size()) + n > MostBytesRead) {
            skipped(path, n < 0 ? "(" + file.errorString() + ")" : "(too large)");
            return std::nullopt;
        }
        bytes.append(buffer, size_t(n));
    }
    return bytes;
}

// Splits at commas and trims spaces and tabs, keeping empty elements so that a variant's position
// still matches its layout's: ",nodeadkeys" gives an empty element and "nodeadkeys". The result
// has at least one element, even for an empty list.
std::vector<std::string> listElements(const std::string &list)
{
    std::vector<std::string> elements;
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(',', start);
        std::string element = list.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const size_t first = element.find_first_not_of(" \t");
        const size_t last = element.find_last_not_of(" \t");
        elements.push_back(first == std::string::npos ? std::string() : element.substr(first, last - first + 1));
        if (end == std::string::npos)
            return elements;
        start = end + 1;
    }
}

std::string joined(const std::vector<std::string> &elements)
{
    std::string text;
    for (const std::string &element : elements)
        text += (text.empty() ? "" : ",") + element;
    return text;
}

// What the layout's words say, for messages: "de" variant "nodeadkeys" of /etc/vconsole.conf.
std::string described(const VSystemLayout &layout)
{
    std::string text = "\"" + layout.layout + "\"";
    if (!layout.variant.empty())
        text += " variant \"" + layout.variant + "\"";
    if (!layout.options.empty())
        text += " options \"" + layout.options + "\"";
    return text + " of " + layout.source;
}

// Gives none after a warning when the layouts switch in a way the shipped keymaps do not have, or
// when no keymap bears the name; both warnings include the vmaptool arguments for making one.
std::optional<VKeymapFileContents> readLayoutKeymap(const VSystemLayout &layout)
{
    const std::optional<std::string> name = keymapNameForLayout(layout);
    if (!name) {
        vWarning("keymap=system: the layouts %s switch otherwise than the keymaps that come with the plugin "
                 "(%.*s); make a keymap with \"vmaptool from-xkb %s -o FILE.vmap\" and give it as keymap=FILE; "
                 "using the built-in US layout",
                 described(layout).c_str(), int(ShippedGroupSwitch.size()), ShippedGroupSwitch.data(),
                 fromXkbArguments(layout).c_str());
        return std::nullopt;
    }
    std::optional<VFile> file;
    const std::optional<VString> found = keymapFileOfName(VString::fromLocal8Bit(*name), file);
    if (!found) {
        vWarning("keymap=system: no keymap %s.vmap for the layout %s; make one with \"vmaptool from-xkb %s -o "
                 "%s.vmap\" in a keymap directory (vmaptool list shows them); using the built-in US layout",
                 name->c_str(), described(layout).c_str(), fromXkbArguments(layout).c_str(), name->c_str());
        return std::nullopt;
    }
    vCDebug(inputCategory()) << "keymap=system: the layout" << std::string_view(described(layout)) << "is" << *found;
    return readFoundKeymap(file ? &*file : nullptr, *found);
}

// The console's keymap as rememberConsoleKeymap() read it, under the root it was read under.
struct RememberedConsoleKeymap {
    // Compared with the root of a later read, so that a keymap read under another root is not
    // used.
    std::string root;
    std::string opened;
    VConvertedConsoleKeymap converted;
};
// Holds the one copy of the process, empty until rememberConsoleKeymap() succeeds.
std::optional<RememberedConsoleKeymap> &rememberedConsoleKeymap()
{
    static std::optional<RememberedConsoleKeymap> remembered;
    return remembered;
}

std::optional<VConvertedConsoleKeymap> readConvertedConsoleKeymap(const std::string &root, std::string *opened,
                                                                  std::string *problem)
{
    const VFd console = openConsoleForKeymap({}, root, opened, problem);
    if (!console.isValid())
        return std::nullopt;
    const std::optional<VConsoleKeymap> keymap = readConsoleKeymap(console.get(), problem);
    if (!keymap)
        return std::nullopt;
    return convertConsoleKeymap(*keymap);
}

std::optional<VKeymapFileContents> readConsoleKeymapTables(const std::string &root, std::string *problem)
{
    std::string opened;
    std::optional<VConvertedConsoleKeymap> read = readConvertedConsoleKeymap(root, &opened, problem);
    // A console muted by vt reads its Unicode symbols as holes: the keymap
    // remembered before it was muted stands in for it.
    const std::optional<RememberedConsoleKeymap> &remembered = rememberedConsoleKeymap();
    // A fresh read comes first, so the remembered copy is used only when that fails. problem may
    // then still hold the failed read's text; it counts only when the result is none.
    if (!read && remembered && remembered->root == root) {
        read = remembered->converted;
        opened = remembered->opened + " before the console was muted";
    }
    if (!read)
        return std::nullopt;
    const VConvertedConsoleKeymap &converted = *read;
    // The contents get arrays of their own, because the converted keymap ends with this function.
    // composeTable stays null when there are no compose records.
    VKeymapFileContents contents;
    contents.keymapCount = uint32_t(converted.keymap.size());
    contents.keymap = std::make_unique<VKeymap::KeymapEntry[]>(converted.keymap.size());
    std::copy(converted.keymap.begin(), converted.keymap.end(), contents.keymap.get());
    contents.composeCount = uint32_t(converted.composeTable.size());
    if (contents.composeCount > 0) {
        contents.composeTable = std::make_unique<VKeymap::ComposeEntry[]>(converted.composeTable.size());
        std::copy(converted.composeTable.begin(), converted.composeTable.end(), contents.composeTable.get());
    }
    vCDebug(inputCategory()) << "keymap=system: the console's keymap, read from" << VString::fromLocal8Bit(opened)
                             << ":" << int(contents.keymapCount) << "records," << int(contents.composeCount)
                             << "compose records," << int(converted.limits.size())
                             << "kinds of what the format cannot express";
    return contents;
}

}  // namespace

std::optional<VSystemLayout> configuredSystemLayout(const std::string &root)
{
    for (const char *file : ConfigurationFiles) {
        const std::string path = root + file;
        const std::optional<std::string> bytes = readConfiguration(path);
        if (!bytes)
            continue;
        std::string problem;
        const std::optional<VShellVariables> variables = parseShellVariables(*bytes, &problem);
        if (!variables) {
            skipped(path, "(" + problem + ")");
            continue;
        }
        const auto value = [&](std::string_view name) {
            const auto found = variables->find(name);
            return found == variables->end() ? std::string() : found->second;
        };
        // A variable that the file does not set becomes an empty string. The strings are kept as
        // written; listElements() trims them where they are split.
        VSystemLayout layout{path, value("XKBLAYOUT"), value("XKBVARIANT"), value("XKBOPTIONS")};
        // Catches a list without a single name, such as an absent XKBLAYOUT or ",", and goes on to
        // the next file.
        if (joined(listElements(layout.layout)).find_first_not_of(',') == std::string::npos) {
            skipped(path, "(names no layout)");
            continue;
        }
        return layout;
    }
    return std::nullopt;
}

// Builds one name per layout and joins them with commas when the keymap must hold them all:
// layouts "us,de" with variants ",nodeadkeys" and options "grp:alt_shift_toggle" give
// "us,de-nodeadkeys".
std::optional<std::string> keymapNameForLayout(const VSystemLayout &layout)
{
    const std::vector<std::string> layouts = listElements(layout.layout);
    const std::vector<std::string> variants = listElements(layout.variant);
    std::vector<std::string> names;
    for (size_t i = 0; i < layouts.size(); ++i) {
        // The variant list may be shorter than the layout list; what it lacks counts as no
        // variant, and surplus variants are ignored.
        const std::string variant = i < variants.size() ? variants[i] : std::string();
        names.push_back(variant.empty() ? layouts[i] : layouts[i] + "-" + variant);
    }
    // A single layout needs no switch, so its options are not looked at.
    if (names.size() == 1)
        return names.front();
    std::vector<std::string> switches;
    for (const std::string &option : listElements(layout.options)) {
        if (option.starts_with("grp:"))
            switches.push_back(option);
    }
    // With no switch configured, only the first layout's keymap is asked for.
    if (switches.empty())
        return names.front();
    // One other switch is enough to refuse, even beside the shipped one.
    if (std::any_of(switches.begin(), switches.end(), [](const std::string &s) { return s != ShippedGroupSwitch; }))
        return std::nullopt;
    return joined(names);
}

std::string fromXkbArguments(const VSystemLayout &layout)
{
    std::string arguments = "--layout " + layout.layout;
    if (!layout.variant.empty())
        arguments += " --variant " + layout.variant;
    if (!layout.options.empty())
        arguments += " --options " + layout.options;
    return arguments;
}

void rememberConsoleKeymap()
{
    const std::string root = systemRoot();
    if (configuredSystemLayout(root))
        return;  // a file names the layout: the console's keymap is not needed
    RememberedConsoleKeymap remembered{root, {}, {}};
    std::string problem;
    // The copy is replaced only after a successful read, so a failed one leaves an earlier copy in
    // place. problem is dropped here, as readSystemKeymap() reads the console again and reports
    // its own failure.
    if (std::optional<VConvertedConsoleKeymap> converted = readConvertedConsoleKeymap(root, &remembered.opened,
                                                                                      &problem)) {
        remembered.converted = std::move(*converted);
        rememberedConsoleKeymap() = std::move(remembered);
    }
}

std::optional<VKeymapFileContents> readSystemKeymap()
{
    const std::string root = systemRoot();
    // A configured layout is final: if its keymap cannot be had, the result is none and the
    // console is not tried.
    if (const std::optional<VSystemLayout> layout = configuredSystemLayout(root))
        return readLayoutKeymap(*layout);
    std::string problem;
    if (std::optional<VKeymapFileContents> console = readConsoleKeymapTables(root, &problem))
        return console;
    vWarning("keymap=system: neither %s%s nor %s%s names a layout, and the console's keymap cannot be read (%s); "
             "using the built-in US layout",
             root.c_str(), ConfigurationFiles[0], root.c_str(), ConfigurationFiles[1], problem.c_str());
    return std::nullopt;
}

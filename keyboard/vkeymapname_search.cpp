#include "vkeymapname_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <tuple>

#include "vdir.h"
#include "vkeymapdirectories.h"

namespace {

constexpr std::string_view KeymapSuffix = ".vmap";
// Enough names to choose from without burying the message.
constexpr size_t MostSuggested = 5;

std::string lowered(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// Edits (a letter added, left out, changed, or two neighbours swapped) that
// turn a into b.
size_t editDistance(const std::string &a, const std::string &b)
{
    // d[i][j]: the distance between the first i letters of a and the first j of b.
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i)
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// How near candidate is to name: a smaller kind is nearer; none when it is not near.
struct Nearness {
    enum Kind { OtherCase, Beginning, Edits, LayoutOfVariant, Far } kind;
    size_t edits;
};

Nearness nearness(const std::string &name, const std::string &candidate)
{
    const std::string a = lowered(name), b = lowered(candidate);
    const size_t edits = editDistance(a, b);
    if (a == b)
        return {Nearness::OtherCase, edits};
    if (a.size() >= 2 && b.starts_with(a))
        return {Nearness::Beginning, edits};
    // Short names are a letter or two apart from many others.
    if (edits <= (a.size() <= 3 ? 1u : 2u))
        return {Nearness::Edits, edits};
    if (a.starts_with(b + "-"))
        return {Nearness::LayoutOfVariant, edits};
    return {Nearness::Far, edits};
}

std::string joined(const std::vector<std::string> &items, const char *last)
{
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            text += i + 1 == items.size() ? last : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

bool isKeymapName(const VString &value)
{
    struct stat status{};
    const bool isFile = ::stat(value.toLocal8Bit().c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
    return !value.isEmpty() && !value.contains("/") && !isFile;
}

std::vector<std::string> keymapNamesIn(const VString &directory)
{
    VDir dir(directory);
    dir.setFilter(VDir::Files);
    std::vector<std::string> names;
    for (const VString &entry : dir.entryList()) {
        const std::string file = entry.toLocal8Bit();
        if (file.size() > KeymapSuffix.size() && file.ends_with(KeymapSuffix))
            names.push_back(file.substr(0, file.size() - KeymapSuffix.size()));
    }
    // By name, not by file name: us before us,ru.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> availableKeymapNames()
{
    std::vector<std::string> names;
    for (const VString &directory : keymapDirectories())
        for (std::string &name : keymapNamesIn(directory))
            names.push_back(std::move(name));
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> nearestKeymapNames(const std::string &name, const std::vector<std::string> &candidates)
{
    std::vector<std::tuple<Nearness::Kind, size_t, std::string>> near;
    for (const std::string &candidate : candidates)
        if (const Nearness n = nearness(name, candidate); n.kind != Nearness::Far && candidate != name)
            near.emplace_back(n.kind, n.edits, candidate);
    std::sort(near.begin(), near.end());
    // The same name in another case is the one meant.
    if (!near.empty() && std::get<0>(near.front()) == Nearness::OtherCase)
        std::erase_if(near, [](const auto &n) { return std::get<0>(n) != Nearness::OtherCase; });
    std::vector<std::string> names;
    for (size_t i = 0; i < near.size() && i < MostSuggested; ++i)
        names.push_back(std::get<2>(near[i]));
    return names;
}

std::vector<std::string> explainUnknownKeymapName(const std::string &name)
{
    std::vector<std::string> directories;
    for (const VString &directory : keymapDirectories())
        directories.push_back(directory.toLocal8Bit());
    std::vector<std::string> lines;
    if (directories.empty())
        lines.push_back("no such file, and no keymap directory to look for " + name + std::string(KeymapSuffix) +
                        " in");
    else
        lines.push_back("no such file, and no keymap " + name + std::string(KeymapSuffix) + " in " +
                        joined(directories, " or "));
    const std::vector<std::string> nearest = nearestKeymapNames(name, availableKeymapNames());
    if (nearest.empty())
        lines.push_back("'vmaptool list' shows the keymaps there are");
    else
        lines.push_back(
            std::string(nearest.size() == 1 ? "the nearest keymap name is " : "the nearest keymap names are ") +
            joined(nearest, " and ") + "; 'vmaptool list' shows them all");
    return lines;
}

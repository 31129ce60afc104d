#include "vlinuxkeynames.h"

#include <algorithm>
#include <span>
#include <vector>

#include "vlinuxkeynames_table.h"

namespace {

std::span<const VLinuxKeyNameRow> rows()
{
    return {vLinuxKeyNameRows, vLinuxKeyNameRowCount};
}

// The rows sorted by name, made on first use: a keymap text looks a name up
// for every record line, and a fuzzer for every input.
const std::vector<const VLinuxKeyNameRow *> &rowsByName()
{
    static const std::vector<const VLinuxKeyNameRow *> sorted = [] {
        std::vector<const VLinuxKeyNameRow *> byName;
        for (const VLinuxKeyNameRow &row : rows())
            byName.push_back(&row);
        std::stable_sort(byName.begin(), byName.end(), [](const VLinuxKeyNameRow *a, const VLinuxKeyNameRow *b) {
            return std::string_view(a->name) < std::string_view(b->name);
        });
        return byName;
    }();
    return sorted;
}

} // namespace

std::optional<uint16_t> linuxKeyCode(std::string_view name)
{
    const auto &byName = rowsByName();
    const auto found = std::lower_bound(byName.begin(), byName.end(), name,
                                        [](const VLinuxKeyNameRow *row, std::string_view wanted) {
                                            return std::string_view(row->name) < wanted;
                                        });
    if (found == byName.end() || std::string_view((*found)->name) != name)
        return std::nullopt;
    return (*found)->code;
}

// A few hundred rows, asked once per line a tool prints: a scan is enough.
std::string_view linuxKeyName(uint16_t code)
{
    for (const VLinuxKeyNameRow &row : rows())
        if (row.shown && row.code == code)
            return row.name;
    return {};
}

std::string linuxKeyNameOrCode(uint16_t code)
{
    const std::string_view name = linuxKeyName(code);
    return name.empty() ? std::to_string(code) : std::string(name);
}

#include "vlinuxkeynames.h"

#include <span>

#include "vlinuxkeynames_table.h"

namespace {
std::span<const VLinuxKeyNameRow> rows()
{
    return {vLinuxKeyNameRows, vLinuxKeyNameRowCount};
}
} // namespace

// A few hundred rows, looked up by tools a line at a time: a scan is enough.
std::optional<uint16_t> linuxKeyCode(std::string_view name)
{
    for (const VLinuxKeyNameRow &row : rows())
        if (name == row.name)
            return row.code;
    return std::nullopt;
}

std::string_view linuxKeyName(uint16_t code)
{
    for (const VLinuxKeyNameRow &row : rows())
        if (row.shown && row.code == code)
            return row.name;
    return {};
}

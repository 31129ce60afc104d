#include "command.h"

#include <iostream>

int usageError(const std::string &problem)
{
    std::cerr << "vmaptool: " << problem << "\nSee vmaptool --help.\n";
    return 2;
}

VString localPath(const char *argument)
{
    return VString::fromLocal8Bit(argument);
}

bool writeKeymapRecords(const VString &path, const std::vector<VKeymap::KeymapEntry> &keymap,
                        const std::vector<VKeymap::ComposeEntry> &composeTable,
                        const std::vector<VKeymapFileGroup> &groups, int32_t groupLed)
{
    const uint32_t keymapCount = uint32_t(keymap.size());
    const uint32_t composeCount = uint32_t(composeTable.size());
    if (groups.empty())
        return writeKeymapFile(path, keymap.data(), keymapCount, composeTable.data(), composeCount);
    return writeGroupedKeymapFile(path, keymap.data(), keymapCount, composeTable.data(), composeCount, groups,
                                  groupLed);
}

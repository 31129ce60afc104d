#include "check.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <set>

#include "vkeymapfile.h"
#include "vkeymapindex.h"
#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"

using namespace VKeymap;

namespace {

std::string hex(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", unsigned(value));
    return text;
}

// One table of the file: all its records, or one group's, which follow those
// of the groups before it; the lines about it begin with prefix.
struct Table {
    std::span<const KeymapEntry> records;
    size_t first = 0;    // the index of its first record in the file
    std::string prefix;  // "ru: ", or none for a file of one table
};

// Records are numbered from 1, as a dump lists them.
std::string recordName(const Table &table, size_t index)
{
    const KeymapEntry &record = table.records[index];
    return "record " + std::to_string(table.first + index + 1) + " (" + linuxKeyNameOrCode(record.keycode) + " "
         + VKeymapText::bitNames(record.modifiers, VKeymapText::ModifierNames) + ")";
}

void findUnreachable(const Table &table, std::vector<std::string> &problems)
{
    const std::span<const KeymapEntry> keymap = table.records;
    // Which record a lookup takes is the index's to say (doc/vmap.5.in).
    const VKeymapIndex index(keymap.data(), int32_t(keymap.size()));
    const std::vector<bool> reached = index.reachable();
    for (size_t i = 0; i < keymap.size(); ++i) {
        if (reached[i])
            continue;
        // A record matches the lookup of its own modifiers without locks, so
        // that lookup takes another record of the same key code and
        // modifiers: the one that shadows it.
        const KeymapEntry &record = keymap[i];
        const size_t shadow = size_t(index.find(record.keycode, record.modifiers, false, false).withModifiers);
        problems.push_back(table.prefix + recordName(table, i) + " is never reached: " + recordName(table, shadow)
                           + ", with the same key code and modifiers, is taken in its place");
    }
}

void findModifierProblems(const Table &table, std::vector<std::string> &problems)
{
    const std::span<const KeymapEntry> keymap = table.records;
    bool shift = false;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if (!(record.flags & Modifier))
            continue;
        if (record.special == 0)
            problems.push_back(table.prefix + recordName(table, i)
                               + " is a Modifier with special 0: it holds no modifier");
        shift = shift || (record.special & ModShiftBit);
    }
    if (!shift)
        problems.push_back(table.prefix + "no Modifier record holds Shift: nothing types the Shift records");
}

void findDeadKeyProblems(const Table &table, std::span<const ComposeEntry> composeTable,
                         std::vector<std::string> &problems)
{
    const std::span<const KeymapEntry> keymap = table.records;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        // Without a character a dead key is a limit, not a fault (keymapLimits).
        if (!(record.flags & DeadKey) || record.unicode == NoCharacter)
            continue;
        bool starts = false;
        for (const ComposeEntry &compose : composeTable)
            starts = starts || compose.first == record.unicode;
        if (!starts)
            problems.push_back(table.prefix + recordName(table, i) + " is a dead key whose character "
                               + VKeymapText::characterField(record.unicode) + " starts no compose record");
    }
}

void findComposeProblems(std::span<const ComposeEntry> composeTable, std::vector<std::string> &problems)
{
    for (size_t i = 0; i < composeTable.size(); ++i) {
        const ComposeEntry &compose = composeTable[i];
        if (compose.result == NoCharacter)
            problems.push_back("compose record " + std::to_string(i + 1) + " ("
                               + VKeymapText::characterField(compose.first) + " "
                               + VKeymapText::characterField(compose.second) + ") has no result (0xffff)");
    }
}

void findShortTable(const Table &table, std::vector<std::string> &problems)
{
    if (table.records.size() < ShortKeymapRecords)
        problems.push_back(table.prefix + std::to_string(table.records.size())
                           + " keymap records, much fewer than a full layout (" + std::to_string(BuiltinKeymapSize)
                           + " built in): the file replaces the built-in tables whole, so keys without a record type "
                             "nothing");
}

// The switch records of a keymap of groups.
void findSwitchProblems(const std::vector<Table> &tables, std::vector<std::string> &problems)
{
    using namespace GroupSwitchValue;
    const size_t groups = tables.size();
    std::set<uint16_t> switchKeys;  // keys with a switch record in any group
    for (const Table &table : tables)
        for (const KeymapEntry &record : table.records)
            if ((record.flags & (GroupSwitch | Modifier | SystemKey)) == GroupSwitch && (record.special & KindMask))
                switchKeys.insert(record.keycode);
    for (const Table &table : tables) {
        bool holdsSuper = false;
        for (const KeymapEntry &record : table.records)
            holdsSuper = holdsSuper
                      || ((record.flags & (GroupSwitch | Modifier | SystemKey)) == GroupSwitch
                          && (record.special & KindMask) == HoldsSuper);
        for (size_t i = 0; i < table.records.size(); ++i) {
            const KeymapEntry &record = table.records[i];
            const std::string name = table.prefix + recordName(table, i);
            if (!(record.flags & GroupSwitch)) {
                if (switchKeys.count(record.keycode))
                    problems.push_back(name + " lacks GroupSwitch, which every record of a key that switches "
                                              "groups needs: its event would not follow the switch");
                continue;
            }
            if (record.flags & (Modifier | SystemKey))
                continue;
            const uint16_t kind = record.special & KindMask;
            if ((record.special & ~(KindMask | GroupMask | OnlyWithSuper)) || kind > HoldsSuper)
                problems.push_back(name + " has special " + hex(record.special)
                                   + ", which is no group switch");
            else if ((kind == LockNext || kind == SetWhileHeld) && (record.special & GroupMask) % groups == 0)
                problems.push_back(name + " switches to the group it is in");
            else if ((record.special & OnlyWithSuper) && kind != 0 && !holdsSuper)
                problems.push_back(name + " switches only with Super held, and no key of the group holds Super");
        }
    }
}

std::vector<Table> tablesOf(std::span<const KeymapEntry> keymap, std::span<const VKeymapFileGroup> groups)
{
    if (groups.empty())
        return {{keymap, 0, {}}};
    std::vector<Table> tables;
    size_t first = 0;
    for (const VKeymapFileGroup &group : groups) {
        const size_t count = std::min<size_t>(group.count, keymap.size() - first);
        tables.push_back({keymap.subspan(first, count), first, group.name + ": "});
        first += count;
    }
    return tables;
}

} // namespace

std::vector<std::string> lintKeymap(std::span<const KeymapEntry> keymap, std::span<const ComposeEntry> composeTable)
{
    return lintKeymap(keymap, composeTable, {});
}

std::vector<std::string> lintKeymap(std::span<const KeymapEntry> keymap, std::span<const ComposeEntry> composeTable,
                                    std::span<const VKeymapFileGroup> groups)
{
    std::vector<std::string> problems;
    const std::vector<Table> tables = tablesOf(keymap, groups);
    for (const Table &table : tables) {
        findUnreachable(table, problems);
        findModifierProblems(table, problems);
        findDeadKeyProblems(table, composeTable, problems);
    }
    findComposeProblems(composeTable, problems);
    if (!groups.empty())
        findSwitchProblems(tables, problems);
    for (const Table &table : tables)
        findShortTable(table, problems);
    return problems;
}

std::vector<std::string> keymapLimits(std::span<const KeymapEntry> keymap, std::span<const VKeymapFileGroup> groups)
{
    std::vector<std::string> limits;
    for (const Table &table : tablesOf(keymap, groups)) {
        for (size_t i = 0; i < table.records.size(); ++i) {
            const KeymapEntry &record = table.records[i];
            if ((record.flags & DeadKey) && record.unicode == NoCharacter)
                limits.push_back(table.prefix + recordName(table, i) + " is a dead key without a character: with "
                                 "dead keys on, its press types nothing");
        }
    }
    return limits;
}

int checkCommand(const char *path)
{
    // The reader says why it refuses a file, with the plugin's own warning.
    const std::optional<VKeymapFileContents> contents = readKeymapFile(VString::fromLocal8Bit(path));
    if (!contents) {
        std::cout << path << ": the plugin cannot load it and keeps the built-in US layout\n";
        return 1;
    }
    std::cout << path << ": the plugin loads it: " << contents->keymapCount << " keymap records";
    if (!contents->groups.empty()) {
        std::cout << " in " << contents->groups.size() << " groups (";
        for (size_t i = 0; i < contents->groups.size(); ++i)
            std::cout << (i ? ", " : "") << contents->groups[i].name;
        std::cout << ')';
    }
    std::cout << ", " << contents->composeCount << " compose records\n";
    const std::span<const KeymapEntry> keymap(contents->keymap.get(), contents->keymapCount);
    for (const std::string &limit : keymapLimits(keymap, contents->groups))
        std::cout << path << ": a limit of the format, not a problem: " << limit << '\n';
    const std::vector<std::string> problems =
        lintKeymap(keymap, {contents->composeTable.get(), contents->composeCount}, contents->groups);
    for (const std::string &problem : problems)
        std::cout << path << ": " << problem << '\n';
    if (problems.empty())
        std::cout << "no problems\n";
    else
        std::cout << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return problems.empty() ? 0 : 1;
}

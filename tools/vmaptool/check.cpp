#include "check.h"

#include <iostream>
#include <optional>

#include "vkeymapfile.h"
#include "vkeymapindex.h"
#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"

using namespace VKeymap;

namespace {

// Records are numbered from 1, as a dump lists them.
std::string recordName(size_t index, const KeymapEntry &record)
{
    return "record " + std::to_string(index + 1) + " (" + linuxKeyNameOrCode(record.keycode) + " "
         + VKeymapText::bitNames(record.modifiers, VKeymapText::ModifierNames) + ")";
}

void findUnreachable(std::span<const KeymapEntry> keymap, std::vector<std::string> &problems)
{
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
        problems.push_back(recordName(i, record) + " is never reached: " + recordName(shadow, keymap[shadow])
                           + ", with the same key code and modifiers, is taken in its place");
    }
}

void findModifierProblems(std::span<const KeymapEntry> keymap, std::vector<std::string> &problems)
{
    bool shift = false;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if (!(record.flags & Modifier))
            continue;
        if (record.special == 0)
            problems.push_back(recordName(i, record) + " is a Modifier with special 0: it holds no modifier");
        shift = shift || (record.special & ModShiftBit);
    }
    if (!shift)
        problems.push_back("no Modifier record holds Shift: nothing types the Shift records");
}

void findComposeProblems(std::span<const KeymapEntry> keymap, std::span<const ComposeEntry> composeTable,
                         std::vector<std::string> &problems)
{
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        // Without a character a dead key is a limit, not a fault (keymapLimits).
        if (!(record.flags & DeadKey) || record.unicode == NoCharacter)
            continue;
        bool starts = false;
        for (const ComposeEntry &compose : composeTable)
            starts = starts || compose.first == record.unicode;
        if (!starts)
            problems.push_back(recordName(i, record) + " is a dead key whose character "
                               + VKeymapText::characterField(record.unicode) + " starts no compose record");
    }
    for (size_t i = 0; i < composeTable.size(); ++i) {
        const ComposeEntry &compose = composeTable[i];
        if (compose.result == NoCharacter)
            problems.push_back("compose record " + std::to_string(i + 1) + " ("
                               + VKeymapText::characterField(compose.first) + " "
                               + VKeymapText::characterField(compose.second) + ") has no result (0xffff)");
    }
}

} // namespace

std::vector<std::string> lintKeymap(std::span<const KeymapEntry> keymap, std::span<const ComposeEntry> composeTable)
{
    std::vector<std::string> problems;
    findUnreachable(keymap, problems);
    findModifierProblems(keymap, problems);
    findComposeProblems(keymap, composeTable, problems);
    if (keymap.size() < ShortKeymapRecords)
        problems.push_back(std::to_string(keymap.size()) + " keymap records, much fewer than a full layout ("
                           + std::to_string(BuiltinKeymapSize) + " built in): the file replaces the built-in tables "
                           "whole, so keys without a record type nothing");
    return problems;
}

std::vector<std::string> keymapLimits(std::span<const KeymapEntry> keymap)
{
    std::vector<std::string> limits;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if ((record.flags & DeadKey) && record.unicode == NoCharacter)
            limits.push_back(recordName(i, record) + " is a dead key without a character: with dead keys on, "
                             "its press types nothing");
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
    std::cout << path << ": the plugin loads it: " << contents->keymapCount << " keymap records, "
              << contents->composeCount << " compose records\n";
    const std::span<const KeymapEntry> keymap(contents->keymap.get(), contents->keymapCount);
    for (const std::string &limit : keymapLimits(keymap))
        std::cout << path << ": a limit of the format, not a problem: " << limit << '\n';
    const std::vector<std::string> problems =
        lintKeymap(keymap, {contents->composeTable.get(), contents->composeCount});
    for (const std::string &problem : problems)
        std::cout << path << ": " << problem << '\n';
    if (problems.empty())
        std::cout << "no problems\n";
    else
        std::cout << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
    return problems.empty() ? 0 : 1;
}

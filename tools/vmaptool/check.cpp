/*
 * Loads a keymap file with the plugin's reader and looks for records that load but cannot work as
 * meant. lintKeymap passes one list through three searches and then tests the size, so the
 * problems come out in that order. checkCommand prints the list, and whether it is empty decides
 * the exit status.
 */
#include "check.h"

#include <iostream>
#include <map>
#include <optional>
#include <tuple>

#include "vkeymapfile.h"
#include "vkeymaptext_characters.h"
#include "vkeymaptext_names.h"
#include "vlinuxkeynames.h"

using namespace VKeymap;

namespace {

// Records are numbered from 1, as a dump lists them.
std::string recordName(size_t index, const KeymapEntry &record)
{
    // The index counts from 0, so index 0 is shown as "record 1".
    return "record " + std::to_string(index + 1) + " (" + linuxKeyNameOrCode(record.keycode) + " "
         + VKeymapText::bitNames(record.modifiers, VKeymapText::ModifierNames) + ")";
}

void findUnreachable(std::span<const KeymapEntry> keymap, std::vector<std::string> &problems)
{
    // The lookup takes the first record of a key code whose modifiers match,
    // and whether they match depends on the Letter flag under Caps Lock.
    std::map<std::tuple<uint16_t, uint8_t, bool>, size_t> first;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        // emplace leaves an entry that is already there alone, so at keeps pointing to the
        // earliest record. If records 4, 9 and 12 are alike, 9 and 12 are reported and both name
        // record 4. Records that differ in the Letter flag have different map keys and are not
        // reported.
        const auto [at, inserted] = first.emplace(std::tuple{record.keycode, record.modifiers,
                                                             bool(record.flags & Letter)}, i);
        if (!inserted)
            problems.push_back(recordName(i, record) + " is never reached: " + recordName(at->second, keymap[at->second])
                               + " has the same key code and modifiers");
    }
}

void findModifierProblems(std::span<const KeymapEntry> keymap, std::vector<std::string> &problems)
{
    bool shift = false;
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if (!(record.flags & Modifier))
            continue;
        // For a Modifier record special is the set of modifier bits that the key holds, so 0 means
        // that pressing it changes nothing.
        if (record.special == 0)
            problems.push_back(recordName(i, record) + " is a Modifier with special 0: it holds no modifier");
        shift = shift || (record.special & ModShiftBit);
    }
    // One record with the Shift bit anywhere in the table is enough. An empty keymap is reported
    // here too, as the loop never sets shift.
    if (!shift)
        problems.push_back("no Modifier record holds Shift: nothing types the Shift records");
}

void findComposeProblems(std::span<const KeymapEntry> keymap, std::span<const ComposeEntry> composeTable,
                         std::vector<std::string> &problems)
{
    for (size_t i = 0; i < keymap.size(); ++i) {
        const KeymapEntry &record = keymap[i];
        if (!(record.flags & DeadKey))
            continue;
        bool starts = false;
        // Only the first character of a compose record matters here; whether the second can be
        // typed is not examined.
        for (const ComposeEntry &compose : composeTable)
            starts = starts || compose.first == record.unicode;
        if (!starts)
            problems.push_back(recordName(i, record) + " is a dead key whose character "
                               + VKeymapText::characterField(record.unicode) + " starts no compose record");
    }
    for (size_t i = 0; i < composeTable.size(); ++i) {
        const ComposeEntry &compose = composeTable[i];
        // The dead key search above looks at first only, so a record without a result still counts
        // there as a start and is reported here separately.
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
    // The limit is half the built-in size: with 612 records built in it is 306, so 305 records are
    // reported and 306 are not.
    if (keymap.size() < ShortKeymapRecords)
        problems.push_back(std::to_string(keymap.size()) + " keymap records, much fewer than a full layout ("
                           + std::to_string(BuiltinKeymapSize) + " built in): the file replaces the built-in tables "
                           "whole, so keys without a record type nothing");
    return problems;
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
    // The spans only borrow the arrays that contents owns, so contents has to stay alive during
    // the call. The problems are strings of their own.
    const std::vector<std::string> problems =
        lintKeymap({contents->keymap.get(), contents->keymapCount},
                   {contents->composeTable.get(), contents->composeCount});
    for (const std::string &problem : problems)
        std::cout << path << ": " << problem << '\n';
    std::cout << (problems.empty() ? "no problems" : std::to_string(problems.size()) + " problems") << '\n';
    return problems.empty() ? 0 : 1;
}

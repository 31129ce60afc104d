#pragma once
// Reader of ".vmap" keymap files: a big-endian header ("VMAP", version 1,
// keymap count, compose count), then the keymap records, then the compose
// records. Version 2 adds layout groups (vkeymapfileformat.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vkeymap.h"
#include "vstring.h"

class VFile;

// One layout group of a keymap file: its records follow those of the group before.
struct VKeymapFileGroup {
    std::string name;  // as a keymap name reads it: "us", "ru-phonetic"
    uint32_t count = 0;
    friend bool operator==(const VKeymapFileGroup &, const VKeymapFileGroup &) = default;
};

struct VKeymapFileContents {
    std::unique_ptr<VKeymap::KeymapEntry[]> keymap;         // keymapCount records, file order
    uint32_t keymapCount = 0;                               // 1 or more
    std::unique_ptr<VKeymap::ComposeEntry[]> composeTable;  // null when composeCount is 0
    uint32_t composeCount = 0;
    // Version 2: the groups, whose counts add up to keymapCount; none for version 1.
    std::vector<VKeymapFileGroup> groups;
    // The LED (LED_NUML, LED_CAPSL, LED_SCROLLL) lit while a group other than
    // the first is active; -1 for none.
    int32_t groupLed = -1;
};

// Reads one keymap file, once, front to back. Record values are delivered as
// stored, without checks. On failure writes one warning to the default category
// and gives nothing:
//   "Could not open keymap file '%s'"            the file cannot be opened for reading
//   "Could not open keymap file '%s' (%s)"       the path names no regular file: "Is a directory",
//                                               "Not a regular file" (a FIFO, a device, a socket)
//   "'%s' is not a valid .vmap keymap file"     short header, wrong magic or version, no keymap records,
//                                               a version 2 groups' header that is short or malformed
//   "Keymap file '%s' can not be loaded."       fewer bytes than the header announces, or no memory
//                                               for the tables
//   "Keymap file '%s' can not be loaded: it announces more than 65536 keymap or 65536 compose records."
//                                               a count above VKeymapFileFormat::MaxKeymapRecords or
//                                               MaxComposeRecords, in a file that holds them all
// Nothing is allocated unless the file holds every record that its header
// announces, and no more than the bounds allow.
std::optional<VKeymapFileContents> readKeymapFile(const VString &path);
// The same for a file that path names and that is open already, as the
// reader opens it (VFile::ReadOnly, VFile::RegularFileOnly): the warnings
// but those of opening it.
std::optional<VKeymapFileContents> readKeymapFile(VFile &file, const VString &path);

// Writes tables as a keymap file (for tools and tests); false on failure, with
// a warning, and for more records than a file may hold (nothing is written).
bool writeKeymapFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                     const VKeymap::ComposeEntry *composeTable, uint32_t composeCount);
// The same as a version 2 file of these groups and group LED; false, with a
// warning, for groups that such a file cannot hold as they are.
bool writeGroupedKeymapFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                            const VKeymap::ComposeEntry *composeTable, uint32_t composeCount,
                            const std::vector<VKeymapFileGroup> &groups, int32_t groupLed);

// Whether a version 2 file can hold these groups for keymapCount records and
// this LED; when not, why ("3 is no LED of a keyboard").
std::optional<std::string> groupsProblem(const std::vector<VKeymapFileGroup> &groups, uint32_t keymapCount,
                                         int32_t groupLed);

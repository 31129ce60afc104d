#pragma once
// Reader of ".vmap" keymap files: a big-endian header ("VMAP", version 1,
// keymap count, compose count), then the keymap records, then the compose records.

#include <cstdint>
#include <memory>
#include <optional>

#include "vkeymap.h"
#include "vstring.h"

struct VKeymapFileContents {
    std::unique_ptr<VKeymap::KeymapEntry[]> keymap;         // keymapCount records, file order
    uint32_t keymapCount = 0;                               // 1 or more
    std::unique_ptr<VKeymap::ComposeEntry[]> composeTable;  // null when composeCount is 0
    uint32_t composeCount = 0;
};

// Reads one keymap file, once, front to back. Record values are delivered as
// stored, without checks. On failure writes one warning to the default category
// and gives nothing:
//   "Could not open keymap file '%s'"            the file cannot be opened for reading
//   "Could not open keymap file '%s' (%s)"       the path names no regular file: "Is a directory",
//                                               "Not a regular file" (a FIFO, a device, a socket)
//   "'%s' is not a valid .vmap keymap file"     short header, wrong magic or version, no keymap records
//   "Keymap file '%s' can not be loaded."       fewer bytes than the header announces, or no memory
//                                               for the tables
//   "Keymap file '%s' can not be loaded: it announces more than 65536 keymap or 65536 compose records."
//                                               a count above VKeymapFileFormat::MaxKeymapRecords or
//                                               MaxComposeRecords, in a file that holds them all
// Nothing is allocated unless the file holds every record that its header
// announces, and no more than the bounds allow.
std::optional<VKeymapFileContents> readKeymapFile(const VString &path);

// Writes tables as a keymap file (for tools and tests); false on failure, with
// a warning, and for more records than a file may hold (nothing is written).
bool writeKeymapFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                     const VKeymap::ComposeEntry *composeTable, uint32_t composeCount);

#include "vkeymapfile.h"

#include <bit>
#include <cstddef>
#include <new>

#include "vdatastream.h"
#include "vfile.h"
#include "vkeymapfile_p.h"
#include "vkeymapfileformat.h"
#include "vlogging.h"

namespace {

using namespace VKeymapFileFormat;
using VKeymap::ComposeEntry;
using VKeymap::KeymapEntry;

// The records lie in the file field for field as they lie in memory, only
// big-endian: they are read straight into the tables and turned around there.
static_assert(sizeof(KeymapEntry) == KeymapRecordBytes && offsetof(KeymapEntry, keycode) == 0
              && offsetof(KeymapEntry, unicode) == 2 && offsetof(KeymapEntry, key) == 4
              && offsetof(KeymapEntry, modifiers) == 8 && offsetof(KeymapEntry, flags) == 9
              && offsetof(KeymapEntry, special) == 10);
static_assert(sizeof(ComposeEntry) == ComposeRecordBytes && offsetof(ComposeEntry, first) == 0
              && offsetof(ComposeEntry, second) == 2 && offsetof(ComposeEntry, result) == 4);

constexpr uint16_t fromBigEndian(uint16_t value)
{
    return std::endian::native == std::endian::big ? value : __builtin_bswap16(value);
}

constexpr uint32_t fromBigEndian(uint32_t value)
{
    return std::endian::native == std::endian::big ? value : __builtin_bswap32(value);
}

void decodeInPlace(KeymapEntry *records, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        KeymapEntry &entry = records[i];
        entry.keycode = fromBigEndian(entry.keycode);
        entry.unicode = fromBigEndian(entry.unicode);
        entry.key = fromBigEndian(entry.key);
        entry.special = fromBigEndian(entry.special);
    }
}

void decodeInPlace(ComposeEntry *records, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i) {
        ComposeEntry &entry = records[i];
        entry.first = fromBigEndian(entry.first);
        entry.second = fromBigEndian(entry.second);
        entry.result = fromBigEndian(entry.result);
    }
}

// Whether the file gives all count records into table.
template <typename Entry>
bool readRecords(VFile &file, Entry *table, uint32_t count)
{
    const int64_t bytes = int64_t(sizeof(Entry)) * count;
    return file.readFully(reinterpret_cast<char *>(table), bytes) == bytes;
}

void writeRecord(VDataStream &stream, const VKeymap::KeymapEntry &entry)
{
    stream << entry.keycode << entry.unicode << entry.key << entry.modifiers << entry.flags << entry.special;
}

void writeRecord(VDataStream &stream, const VKeymap::ComposeEntry &entry)
{
    stream << entry.first << entry.second << entry.result;
}

void warnNotLoadable(const VString &path)
{
    vWarning("Keymap file '%s' can not be loaded.", path.toLocal8Bit().c_str());
}

} // namespace

std::optional<VKeymapFileContents> readKeymapFile(const VString &path)
{
    // Only a regular file: a FIFO or a device could block start-up in open()
    // or read() for good, or feed it endless bytes.
    VFile file(path);
    if (!file.open(VFile::ReadOnly, VFile::RegularFileOnly)) {
        // A path the system cannot open (missing, no permission, empty) gets
        // the plain warning; one that names something else says what it is.
        if (file.refusedForKind())
            vWarning("Could not open keymap file '%s' (%s)", path.toLocal8Bit().c_str(), file.errorString().c_str());
        else
            vWarning("Could not open keymap file '%s'", path.toLocal8Bit().c_str());
        return std::nullopt;
    }
    return readKeymapFile(file, path);
}

std::optional<VKeymapFileContents> readKeymapFile(VFile &file, const VString &path)
{
    // A version 2 file's groups belong to its header, and are checked with it.
    FileHeader header;
    if (!readFileHeader(file, header)) {
        vWarning("'%s' is not a valid .vmap keymap file", path.toLocal8Bit().c_str());
        return std::nullopt;
    }
    // A few header bytes could otherwise ask for tables of many gigabytes:
    // the file has to hold every record it announces before anything is
    // allocated. And a file may hold them and still be far too large: a
    // sparse one costs a few kilobytes of disk.
    if (file.size() < header.announcedBytes()) {
        warnNotLoadable(path);
        return std::nullopt;
    }
    if (!header.withinBound()) {
        vWarning("Keymap file '%s' can not be loaded: it announces more than %u keymap or %u compose records.",
                 path.toLocal8Bit().c_str(), MaxKeymapRecords, MaxComposeRecords);
        return std::nullopt;
    }

    VKeymapFileContents contents;
    contents.keymapCount = header.keymapCount;
    contents.composeCount = header.composeCount;
    // Records are written over at once: the tables need no initial values.
    contents.keymap.reset(new (std::nothrow) KeymapEntry[contents.keymapCount]);
    if (contents.composeCount != 0)
        contents.composeTable.reset(new (std::nothrow) ComposeEntry[contents.composeCount]);
    if (!contents.keymap || (contents.composeCount != 0 && !contents.composeTable)) {
        warnNotLoadable(path);
        return std::nullopt;
    }
    // Exactly the records the header announces: what follows them is never read.
    if (!readRecords(file, contents.keymap.get(), contents.keymapCount)
        || !readRecords(file, contents.composeTable.get(), contents.composeCount)) {
        warnNotLoadable(path);
        return std::nullopt;
    }
    decodeInPlace(contents.keymap.get(), contents.keymapCount);
    decodeInPlace(contents.composeTable.get(), contents.composeCount);
    if (header.version == GroupsVersion)
        VKeymapFileGroups::take(header.groups, contents);
    return contents;
}

namespace {

// Version 1 without groups, else version 2 with them.
bool writeFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
               const VKeymap::ComposeEntry *composeTable, uint32_t composeCount,
               const std::vector<VKeymapFileGroup> *groups, int32_t groupLed)
{
    // No tool is to write a file that the reader refuses.
    if (keymapCount > MaxKeymapRecords || composeCount > MaxComposeRecords) {
        vWarning("Keymap file '%s' not written: %u keymap and %u compose records, where a file holds at most %u and %u",
                 path.toLocal8Bit().c_str(), keymapCount, composeCount, MaxKeymapRecords, MaxComposeRecords);
        return false;
    }
    VFile file(path);
    if (!file.open(VFile::WriteOnly)) {
        vErrnoWarning(file.error(), "Could not create keymap file '%s'", path.toLocal8Bit().c_str());
        return false;
    }
    VDataStream stream(&file);
    stream << Magic << (groups ? GroupsVersion : Version) << keymapCount << composeCount;
    if (groups)
        VKeymapFileGroups::write(stream, *groups, groupLed);
    for (uint32_t i = 0; i < keymapCount; ++i)
        writeRecord(stream, keymap[i]);
    for (uint32_t i = 0; i < composeCount; ++i)
        writeRecord(stream, composeTable[i]);
    if (stream.status() != VDataStream::Ok || !file.flush()) {
        vErrnoWarning(file.error(), "Could not write keymap file '%s'", path.toLocal8Bit().c_str());
        return false;
    }
    return true;
}

} // namespace

bool writeKeymapFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                     const VKeymap::ComposeEntry *composeTable, uint32_t composeCount)
{
    return writeFile(path, keymap, keymapCount, composeTable, composeCount, nullptr, -1);
}

bool writeGroupedKeymapFile(const VString &path, const VKeymap::KeymapEntry *keymap, uint32_t keymapCount,
                            const VKeymap::ComposeEntry *composeTable, uint32_t composeCount,
                            const std::vector<VKeymapFileGroup> &groups, int32_t groupLed)
{
    if (const std::optional<std::string> problem = groupsProblem(groups, keymapCount, groupLed)) {
        vWarning("Could not write keymap file '%s': %s", path.toLocal8Bit().c_str(), problem->c_str());
        return false;
    }
    return writeFile(path, keymap, keymapCount, composeTable, composeCount, &groups, groupLed);
}

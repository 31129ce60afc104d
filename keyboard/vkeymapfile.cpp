#include "vkeymapfile.h"

#include <new>

#include "vdatastream.h"
#include "vfile.h"
#include "vkeymapfile_p.h"
#include "vkeymapfileformat.h"
#include "vlogging.h"

namespace {

using namespace VKeymapFileFormat;
struct Header {
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t keymapCount = 0;
    uint32_t composeCount = 0;
};

bool isValidHeader(const Header &header, const VDataStream &stream)
{
    return stream.status() == VDataStream::Ok && header.magic == Magic
        && (header.version == Version || header.version == GroupsVersion) && header.keymapCount != 0;
}

// A few header bytes could otherwise ask for tables of many gigabytes: the
// file has to hold every record it announces before anything is allocated.
// (Both counts at their largest still fit the sum.)
bool fileHoldsAllRecords(const Header &header, int64_t headerBytes, int64_t fileSize)
{
    const int64_t needed = headerBytes + KeymapRecordBytes * header.keymapCount
                         + ComposeRecordBytes * header.composeCount;
    return fileSize >= needed;
}

// A file may hold what it announces and still be far too large: a sparse one
// costs a few kilobytes of disk.
bool withinBound(const Header &header)
{
    return header.keymapCount <= MaxKeymapRecords && header.composeCount <= MaxComposeRecords;
}

void readRecord(VDataStream &stream, VKeymap::KeymapEntry &entry)
{
    stream >> entry.keycode >> entry.unicode >> entry.key >> entry.modifiers >> entry.flags >> entry.special;
}

void readRecord(VDataStream &stream, VKeymap::ComposeEntry &entry)
{
    stream >> entry.first >> entry.second >> entry.result;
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
    VDataStream stream(&file);

    Header header;
    stream >> header.magic >> header.version >> header.keymapCount >> header.composeCount;
    // A version 2 file's groups belong to its header, and are checked with it.
    VKeymapFileContents contents;
    GroupsHeader groups;
    if (!isValidHeader(header, stream)
        || (header.version == GroupsVersion
            && (!readGroupsHeader(stream, groups) || !VKeymapFileGroups::take(groups, header.keymapCount, contents)))) {
        vWarning("'%s' is not a valid .vmap keymap file", path.toLocal8Bit().c_str());
        return std::nullopt;
    }
    if (!fileHoldsAllRecords(header, HeaderBytes + groups.bytes, file.size())) {
        warnNotLoadable(path);
        return std::nullopt;
    }
    if (!withinBound(header)) {
        vWarning("Keymap file '%s' can not be loaded: it announces more than %u keymap or %u compose records.",
                 path.toLocal8Bit().c_str(), MaxKeymapRecords, MaxComposeRecords);
        return std::nullopt;
    }

    contents.keymapCount = header.keymapCount;
    contents.composeCount = header.composeCount;
    contents.keymap.reset(new (std::nothrow) VKeymap::KeymapEntry[contents.keymapCount]);
    if (contents.composeCount != 0)
        contents.composeTable.reset(new (std::nothrow) VKeymap::ComposeEntry[contents.composeCount]);
    if (!contents.keymap || (contents.composeCount != 0 && !contents.composeTable)) {
        warnNotLoadable(path);
        return std::nullopt;
    }

    for (uint32_t i = 0; i < contents.keymapCount; ++i)
        readRecord(stream, contents.keymap[i]);
    for (uint32_t i = 0; i < contents.composeCount; ++i)
        readRecord(stream, contents.composeTable[i]);
    // Checked once: a short read leaves the status bad for every later field.
    if (stream.status() != VDataStream::Ok) {
        warnNotLoadable(path);
        return std::nullopt;
    }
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

#include "vkeymapname.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "vfile.h"
#include "vinputlogging.h"
#include "vkeymapdirectories.h"
#include "vkeymapname_search.h"
#include "vlogging.h"
#include "vsystemkeyboard.h"

namespace {

// The reader takes nothing else: a FIFO or a device in one keymap directory
// must not hide a keymap of the same name in a later one.
bool isRegularFile(const VString &path)
{
    struct stat status{};
    return ::stat(path.toLocal8Bit().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether candidate is a file the reader takes: a regular file. With file,
// it is opened there as the reader opens it, so that the reader need not
// look it up again; a regular file that cannot be opened counts too (the
// reader then says so).
bool takes(const VString &candidate, std::optional<VFile> *file)
{
    if (!file)
        return isRegularFile(candidate);
    VFile &opened = file->emplace(candidate);
    return opened.open(VFile::ReadOnly, VFile::RegularFileOnly)
        || (!opened.refusedForKind() && opened.error() != ENOENT && isRegularFile(candidate));
}

std::optional<VString> fileOfName(const VString &name, std::optional<VFile> *file = nullptr)
{
    for (const VString &directory : keymapDirectories()) {
        const VString candidate = directory + "/" + name + ".vmap";
        if (takes(candidate, file)) {
            vCDebug(inputCategory()) << "Keymap" << name << "is" << candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<VString> keymapFileOfName(const VString &name, std::optional<VFile> &file)
{
    return fileOfName(name, &file);
}

std::optional<VKeymapFileContents> readFoundKeymap(VFile *file, const VString &path)
{
    return file && file->isOpen() ? readKeymapFile(*file, path) : readKeymapFile(path);
}

VString keymapFileFor(const VString &value)
{
    if (!isKeymapName(value))
        return value;
    return fileOfName(value).value_or(value);
}

std::optional<VKeymapFileContents> readKeymap(const VString &value)
{
    // Whether the value is a name is asked of the system once, and the file
    // a name finds is read as it was opened there.
    if (!isKeymapName(value))
        return readKeymapFile(value);
    if (value == SystemKeymapName)
        return readSystemKeymap();
    std::optional<VFile> file;
    const std::optional<VString> found = fileOfName(value, &file);
    if (!found)
        return readKeymapFile(value);
    return readFoundKeymap(&*file, *found);
}

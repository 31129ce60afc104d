#include "vkeymapname.h"

#include <sys/stat.h>

#include "vinputlogging.h"
#include "vkeymapdirectories.h"
#include "vlogging.h"
#include "vsystemkeyboard.h"

namespace {

bool isFile(const VString &path)
{
    struct stat status{};
    return ::stat(path.toLocal8Bit().c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

// The reader takes nothing else: a FIFO or a device in one keymap directory
// must not hide a keymap of the same name in a later one.
bool isRegularFile(const VString &path)
{
    struct stat status{};
    return ::stat(path.toLocal8Bit().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool isKeymapName(const VString &value)
{
    return !value.isEmpty() && !value.contains("/") && !isFile(value);
}

// The first NAME.vmap of the keymap directories that the reader takes; none
// when no directory holds one.
std::optional<VString> fileOfName(const VString &name)
{
    for (const VString &directory : keymapDirectories()) {
        const VString candidate = directory + "/" + name + ".vmap";
        if (isRegularFile(candidate)) {
            vCDebug(inputCategory()) << "Keymap" << name << "is" << candidate;
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

VString keymapFileFor(const VString &value)
{
    if (!isKeymapName(value))
        return value;
    return fileOfName(value).value_or(value);
}

std::optional<VKeymapFileContents> readKeymap(const VString &value)
{
    // Whether the value is a name is asked of the system once.
    if (!isKeymapName(value))
        return readKeymapFile(value);
    if (value == SystemKeymapName)
        return readSystemKeymap();
    return readKeymapFile(fileOfName(value).value_or(value));
}

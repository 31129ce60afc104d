#include "vkeymapname.h"

#include <sys/stat.h>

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

} // namespace

VString keymapFileFor(const VString &value)
{
    if (!isKeymapName(value))
        return value;
    for (const VString &directory : keymapDirectories()) {
        const VString candidate = directory + "/" + value + ".vmap";
        if (isRegularFile(candidate)) {
            vCDebug(inputCategory()) << "Keymap" << value << "is" << candidate;
            return candidate;
        }
    }
    return value;
}

std::optional<VKeymapFileContents> readKeymap(const VString &value)
{
    if (isKeymapName(value) && value == SystemKeymapName)
        return readSystemKeymap();
    return readKeymapFile(keymapFileFor(value));
}

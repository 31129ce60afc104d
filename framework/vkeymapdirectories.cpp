#include "vkeymapdirectories.h"

#include "vownlibrary_p.h"

VStringList keymapDirectories()
{
    return searchPath("VESK_KEYMAP_PATH", ownDirectory(OwnDirectory::Keymaps));
}

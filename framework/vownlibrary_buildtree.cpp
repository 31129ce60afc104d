// ownDirectory() of the library that the build tree's programs run with: the
// build tree's own folders. This library is never installed.

#include "vownlibrary_p.h"

#if !defined(VESK_BUILD_PLUGIN_DIR) || !defined(VESK_BUILD_KEYMAP_DIR)
#error "VESK_BUILD_PLUGIN_DIR and VESK_BUILD_KEYMAP_DIR must be defined by the build"
#endif

std::string ownDirectory(OwnDirectory kind)
{
    return kind == OwnDirectory::Plugins ? VESK_BUILD_PLUGIN_DIR : VESK_BUILD_KEYMAP_DIR;
}

/*
 * Picks the keymap search path; directories from the environment replace the library's own one,
 * and the variable is read again on every call.
 */
#include "vkeymapdirectories.h"

#include <optional>
#include <string>

#include "vownlibrary_p.h"

#if !defined(VESK_KEYMAP_DIR_FROM_LIBRARY) || !defined(VESK_BUILD_KEYMAP_DIR)
#error "VESK_KEYMAP_DIR_FROM_LIBRARY and VESK_BUILD_KEYMAP_DIR must be defined by the build"
#endif

VStringList keymapDirectories()
{
    if (std::optional<VStringList> fromEnvironment = searchPathFromEnvironment("VESK_KEYMAP_PATH"))
        return std::move(*fromEnvironment);
    // The library stays where it was loaded: its directory is worked out once.
    static const std::string own =
        directoryBesideThisLibrary("keymap", VESK_BUILD_KEYMAP_DIR, VESK_KEYMAP_DIR_FROM_LIBRARY);
    // The static keeps a failed lookup too, so later calls return an empty list without trying
    // again.
    if (own.empty())
        return {};
    return {VString::fromLocal8Bit(own)};
}

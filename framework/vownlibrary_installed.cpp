// ownDirectory() of the installed library: the folders installed beside it,
// found from the folder the library was loaded from.

#include "vownlibrary_p.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "vlogging.h"

#if !defined(VESK_PLUGIN_DIR_FROM_LIBRARY) || !defined(VESK_KEYMAP_DIR_FROM_LIBRARY)
#error "VESK_PLUGIN_DIR_FROM_LIBRARY and VESK_KEYMAP_DIR_FROM_LIBRARY must be defined by the build"
#endif

namespace {

// The folder this framework library was loaded from, links resolved; empty
// when the dynamic loader cannot say (warned about once per kind).
std::filesystem::path loadedLibraryFolder(const char *kind)
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void *>(&loadedLibraryFolder), &info) || !info.dli_fname) {
        vWarning("Cannot tell where the framework library was loaded from: no %s directory", kind);
        return {};
    }
    std::error_code error;
    const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
    if (error) {
        vWarning("Cannot resolve the framework library's path '%s': %s: no %s directory", info.dli_fname,
                 error.message().c_str(), kind);
        return {};
    }
    return library.parent_path();
}

std::string besideThisLibrary(const char *kind, const char *fromLibraryFolder)
{
    const std::filesystem::path folder = loadedLibraryFolder(kind);
    if (folder.empty())
        return {};
    return (folder / fromLibraryFolder).lexically_normal().string();
}

} // namespace

std::string ownDirectory(OwnDirectory kind)
{
    // The library stays where it was loaded: each directory is worked out once.
    if (kind == OwnDirectory::Plugins) {
        static const std::string plugins = besideThisLibrary("plugin", VESK_PLUGIN_DIR_FROM_LIBRARY);
        return plugins;
    }
    static const std::string keymaps = besideThisLibrary("keymap", VESK_KEYMAP_DIR_FROM_LIBRARY);
    return keymaps;
}

/*
 * Finds the directory of shipped files that belongs to this copy of the library, and splits search
 * paths taken from the environment. The folder the library was loaded from decides: the build's
 * own library folder selects the build tree's directory, any other folder a path relative to
 * itself.
 */
#include "vownlibrary_p.h"

#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <system_error>

#include "venvironment.h"
#include "vlogging.h"

#if !defined(VESK_BUILD_LIBRARY_DIR)
#error "VESK_BUILD_LIBRARY_DIR must be defined by the build"
#endif

namespace {

// The folder this framework library was loaded from, links resolved; empty
// when the dynamic loader cannot say (warned about once per caller).
std::filesystem::path loadedLibraryFolder(const char *kind)
{
    Dl_info info{};
    // This function's own address makes dladdr() report the binary that contains this code.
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

} // namespace

std::string directoryBesideThisLibrary(const char *kind, const char *buildTreeDirectory,
                                       const char *fromLibraryFolder)
{
    const std::filesystem::path folder = loadedLibraryFolder(kind);
    if (folder.empty())
        return {};
    std::error_code error;
    // If the build folder does not exist on this machine the comparison yields false instead of
    // throwing, and the relative path is used.
    if (std::filesystem::equivalent(folder, VESK_BUILD_LIBRARY_DIR, error))
        return buildTreeDirectory;
    // For example, "/usr/lib" with "../share/vesk/keymaps" gives "/usr/share/vesk/keymaps".
    return (folder / fromLibraryFolder).lexically_normal().string();
}

std::optional<VStringList> searchPathFromEnvironment(const char *variable)
{
    const std::optional<std::string> path = vgetenv(variable);
    if (!path || path->empty())
        return std::nullopt;
    VStringList directories;
    for (VString &dir : VString::fromLocal8Bit(*path).split(u':'))
        if (!dir.isEmpty())
            directories.push_back(std::move(dir));
    // A value of ":" gives an empty list, not nullopt, so the caller sees the variable as set.
    return directories;
}

#pragma once
// Directories that belong to this framework library, for the plugin loader
// and the keymap lookup alike: a build-tree library uses the build tree's, an
// installed one the directory installed beside it, found from the folder the
// library was loaded from, so an installed tree works under any prefix.

#include <optional>
#include <string>

#include "vstring.h"

// The directory of one kind (named in the warning, e.g. "plugin") that belongs
// to this library: buildTreeDirectory when the library is the one the build
// made, else the library's folder joined with fromLibraryFolder. Empty, with a
// warning, when the dynamic loader cannot say where the library is.
std::string directoryBesideThisLibrary(const char *kind, const char *buildTreeDirectory,
                                       const char *fromLibraryFolder);

// The ':'-separated directories of the environment variable, empty elements
// skipped; nothing when it is unset or empty, so the own directory applies.
std::optional<VStringList> searchPathFromEnvironment(const char *variable);

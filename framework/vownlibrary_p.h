#pragma once
// Directories that belong to this framework library, for the plugin loader
// and the keymap lookup alike, and the search paths that the environment may
// set in their place.
//
// The library is built twice from the same objects, and only the file that
// answers ownDirectory() differs:
//   - the library the build tree's programs run with (vownlibrary_buildtree.cpp)
//     answers the build tree's folders, fixed when it was built;
//   - the library that is installed (vownlibrary_installed.cpp) answers the
//     folders installed beside it, found from the folder it was loaded from,
//     so an installed tree works under any prefix. It holds no path of the
//     build tree: nothing made where the build once was can lead it there.

#include <string>

#include "vstring.h"

enum class OwnDirectory { Plugins, Keymaps };

// The directory of this kind that belongs to this library, worked out once.
// Empty, with a warning, when the installed library cannot tell where it is.
std::string ownDirectory(OwnDirectory kind);

// The directories to search: the ':'-separated entries of the environment
// variable, in order, where an empty entry stands for own (so "/mine:" is
// /mine, then own); own alone when the variable is unset or empty. A directory
// listed again is searched once, where it first comes; an empty own is left out.
VStringList searchPath(const char *variable, const std::string &own);

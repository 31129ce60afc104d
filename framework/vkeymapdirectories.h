#pragma once
// Where shipped keymap files are found, the way plugin modules are: the
// directory that belongs to this framework library (the build tree's keymaps
// folder for the library the build tree runs with, else the installed keymap
// directory found from the library's own folder, by default that folder's
// ../share/vesk/keymaps), unless VESK_KEYMAP_PATH lists ':'-separated
// directories to search in order, where an empty entry stands for that
// directory ("/mine:" searches /mine, then it): searchPath(), vownlibrary_p.h.

#include "vstring.h"

// The keymap directories searched, in order.
VStringList keymapDirectories();

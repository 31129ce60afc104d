#pragma once
// Where shipped keymap files are found, the way plugin modules are:
//   1. VESK_KEYMAP_PATH when it is set and not empty: its ':'-separated
//      directories, in order (empty elements are skipped);
//   2. otherwise the one directory that belongs to this framework library:
//      the build tree's keymaps folder for the library the build made, else
//      the installed keymap directory found from the library's own folder (by
//      default that folder's ../share/vesk/keymaps).

#include "vstring.h"

// The keymap directories searched, in order.
VStringList keymapDirectories();

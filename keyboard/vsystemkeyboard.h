#pragma once
// keymap=system: the keyboard the system is already set up with.
//
// The sources, in order; the first that names a layout decides:
//   1. /etc/vconsole.conf      XKBLAYOUT, XKBVARIANT, XKBOPTIONS
//   2. /etc/default/keyboard   the same variables
//   3. the console's keymap, which the kernel holds (VConsoleKeymap), read
//      and converted in the process: no file and no XKB data needed.
// A file that is missing, cannot be read or is more than plain assignments
// (vshellvariables.h) is passed over with a debug line. A layout that a file
// names is looked up as a keymap of the keymap directories by the naming
// rule of the shipped keymaps (keymapNameForLayout); without one, one warning
// names the vmaptool from-xkb command that makes it, and the keyboard types
// with the built-in US layout. VESK_SYSTEM_ROOT, when set and not empty, is
// put in front of every path read here (the two files and the consoles), so
// that a test sets up a system of its own.

#include <optional>
#include <string>

#include "vkeymapfile.h"
#include "vstring.h"

// The keymap value that stands for the system's keyboard.
inline constexpr const char *SystemKeymapName = "system";
inline constexpr const char *SystemRootVariable = "VESK_SYSTEM_ROOT";

// A layout as a configuration file names it, each variable as written.
struct VSystemLayout {
    std::string source;  // the file's path
    std::string layout;  // one layout, or a ','-separated list of them
    std::string variant;
    std::string options;
};

// The layout that the first of the two files to name one names, if either does.
std::optional<VSystemLayout> configuredSystemLayout(const std::string &root);

// The name of the keymap for a layout: "de", "de-nodeadkeys" (layout-variant),
// and for a list the names of its layouts joined by ',' ("us,ru-phonetic"),
// which switch with grp:alt_shift_toggle. A list whose options name another
// grp: switch has no keymap; a list without any switch types its first layout,
// as XKB does, and gets that layout's name. Other options are left aside.
std::optional<std::string> keymapNameForLayout(const VSystemLayout &layout);

// The arguments of vmaptool from-xkb for the layout: "--layout de --variant nodeadkeys".
std::string fromXkbArguments(const VSystemLayout &layout);

// Reads the console's keymap now, when no file names a layout, for
// readSystemKeymap() to take later if the console can no longer be read: the
// vt element mutes the console (K_OFF), and a muted console reads its Unicode
// symbols as holes. Called before the console is muted.
void rememberConsoleKeymap();

// The tables of the system's keyboard, from the first source that names a
// layout; none, after one warning, when there is no keymap for that layout,
// or when no file names one and the console's keymap cannot be read.
std::optional<VKeymapFileContents> readSystemKeymap();

#pragma once
// keymap=VALUE: a file path, or the name of a keymap in the keymap directories.
//
// A value is a name only when it cannot be meant as a file: it holds no '/'
// and nothing but a directory (or nothing at all) is found at that path from
// the current directory. A name is looked up as NAME.vmap in each keymap
// directory in turn (see vkeymapdirectories.h), up to the first that is a
// regular file: a FIFO, a device or a directory of that name is passed over.
// So every value that opens as a file opens that same file; a name only
// replaces what would fail to open.
// The name "system" stands for the keyboard the system is set up with
// (vsystemkeyboard.h), before any system.vmap.

#include <optional>

#include "vfile.h"
#include "vkeymapfile.h"
#include "vstring.h"

// The file to read for keymap=value: the first NAME.vmap found when value is
// a name, else value itself (so that a failure names what the user gave).
// Says which file a name resolved to in a debug line of "vesk.nyx.input".
VString keymapFileFor(const VString &value);

// A name looked up in the keymap directories alone: the first NAME.vmap the
// reader takes, opened in file as the reader opens it (where it can be), with
// the same debug line; none when no directory holds one.
std::optional<VString> keymapFileOfName(const VString &name, std::optional<VFile> &file);
// The tables of the file that keymapFileOfName() found at path, read from
// file where it opened there.
std::optional<VKeymapFileContents> readFoundKeymap(VFile *file, const VString &path);

// The tables for keymap=value: the system's keyboard for the name "system",
// else those of the file keymapFileFor() gives; none, after a warning, when
// there are none.
std::optional<VKeymapFileContents> readKeymap(const VString &value);

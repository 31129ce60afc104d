#pragma once
// The keymap names that the keymap directories hold, and, for a name found in
// none of them, the names nearest it and where it was looked for. The plugin
// resolves keymap=NAME with these rules (vkeymapname.h); the tools use them to
// list the keymaps and to explain a name that no keymap has. Only the
// framework is needed, so keyview, which links nothing of the keyboard
// library, links this alone.

#include <string>
#include <vector>

#include "vstring.h"

// Whether keymap=value names a keymap rather than a file: it is not empty,
// holds no '/', and nothing but a directory (or nothing at all) is at that
// path from the current directory.
bool isKeymapName(const VString &value);

// The names of the keymap files (NAME.vmap, regular files or links to them)
// in directory, without ".vmap", sorted; empty when it cannot be listed.
std::vector<std::string> keymapNamesIn(const VString &directory);

// The names of the keymaps that keymap=NAME finds in keymapDirectories(), each
// once, sorted.
std::vector<std::string> availableKeymapNames();

// The names among candidates nearest name, best first and at most a few: the
// same name in another case (DE: de), which alone is given when there is one;
// else a name that begins with it (de-nodeadkey: de-nodeadkeys), the names one
// letter away from it, or two for a name of more than three letters (deu: de,
// us-intel: us-intl), then the layout of a variant that is not there
// (de-mine: de). None when nothing is that near.
std::vector<std::string> nearestKeymapNames(const std::string &name, const std::vector<std::string> &candidates);

// What to tell a person whose keymap=name found no keymap, in lines without a
// prefix: where NAME.vmap was looked for, the nearest names the keymap
// directories hold, and that 'vmaptool list' shows them all.
std::vector<std::string> explainUnknownKeymapName(const std::string &name);

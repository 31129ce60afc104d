#pragma once
// The keymap a command reads (dump, check, compare), named on the command line
// the way keymap= names it: a path, or a name of the keymap directories (de,
// us,ru) that the plugin's own rule resolves (vkeymapname.h), or system for
// the keymap of the layout the system is set up with.

#include <functional>
#include <optional>
#include <string>

// Runs command on the file the argument stands for, and returns its status.
// A name that resolves is said on stderr ("vmaptool: de is FILE"); a path
// that cannot be opened is given the system's reason after the reader's
// warning, and a name found nowhere where it was looked for and the nearest
// names. system without a keymap file (the console's keymap, a layout without
// a keymap) says what makes one and gives 1 without running command.
int runOnKeymap(const char *argument, const std::function<int(const char *path)> &command);

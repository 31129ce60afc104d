#pragma once
// Why a keymap file could not be loaded, in words for the person who named
// it. The plugin's warning says only that the file failed; keyview reads the
// file's header itself to say why (the format: keyboard/vkeymapfile.h).

#include <string>

// "No such file or directory" (the system's message), "Not a regular file"
// (a FIFO, a device: the plugin opens none of them), "not a keymap file
// (make one with vmaptool)", or "truncated: header says N records, file holds
// M" (keymap and compose records together); empty when keyview finds nothing
// wrong with the file.
std::string keymapFileProblem(const std::string &path);

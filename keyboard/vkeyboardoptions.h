#pragma once
// VKeyboardOptions: the handler options of a parameter string.
//
// The string's elements are separated by ':'. "keymap=FILE" names a keymap
// file, "disable-zap" and "enable-compose" set the two flags, and
// "repeat-delay=MS", "repeat-rate=MS" and "grab=N" take decimal integers.
// Every other element (device paths, empty or unknown ones) is passed over.

#include <cstdint>

#include "vstring.h"

struct VKeyboardOptions {
    VString keymapFile;  // empty: the built-in keymap
    bool disableZap = false;
    bool enableCompose = false;
    int32_t repeatDelay = 400;
    int32_t repeatRate = 80;
    int32_t grab = 0;
};

// Elements are taken in order, later ones overriding earlier ones (so the last
// "keymap=" wins, an empty one included); the flags can only be set. Values
// that are not decimal integers read as 0. The keymap file is
// defaultKeymapFile unless an element names one.
VKeyboardOptions parseKeyboardOptions(const VString &specification, const VString &defaultKeymapFile = {});

#pragma once
// VKeyboardOptions: the handler options of a parameter string.
//
// The elements and how each is recognised are the rows of
// VKeyboardParameters::Elements that handlers read; every other element
// (device paths, the manager's own, empty or unknown ones) is passed over.

#include <cstdint>
#include <optional>

#include "vstring.h"

struct VKeyboardOptions {
    VString keymapFile;  // empty: the built-in keymap
    bool disableZap = false;
    bool enableCompose = false;
    int32_t repeatDelay = 400;
    int32_t repeatRate = 80;
    int32_t grab = 0;
    std::optional<bool> numLock;  // none: as the LED shows it

    bool operator==(const VKeyboardOptions &) const = default;
};

// Elements are taken in order, later ones overriding earlier ones (so the last
// "keymap=" wins, an empty one included); the flags can only be set. Values
// that are not decimal integers read as 0. The keymap file is
// defaultKeymapFile unless an element names one.
VKeyboardOptions parseKeyboardOptions(const VString &specification, const VString &defaultKeymapFile = {});

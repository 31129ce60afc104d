#pragma once
// VConsoleKeymap: the keymap the kernel holds for its consoles, as a program
// reads it back: one table of key symbols for each combination of the
// console's modifier bits that is in use (KDGKBENT), and the accent table that
// its dead keys compose with (KDGKBDIACRUC). The kernel has one keymap for all
// virtual consoles; any console in Unicode mode reads it whole (another mode
// reads the Unicode symbols as holes).
//
// The symbols are kept as the interface gives them: type in the high byte
// (KT_LATIN, KT_SHIFT ...), value in the low byte, or a Unicode character
// stored as code point ^ 0xf000. Reading takes one ioctl per table to learn
// whether it is in use and one per key of the tables that a key can reach;
// the tables live in one array of 256 x 256 symbols (128 KiB).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vfd.h"

struct VConsoleKeymap {
    static constexpr int TableCount = 256;  // combinations of the eight modifier bits
    static constexpr int KeyCount = 256;    // the key codes a console keymap covers

    struct Accent {
        char32_t diacritic;  // the dead key's character
        char32_t base;       // the character typed after it
        char32_t result;
    };

    std::array<bool, TableCount> inUse{};  // table 0, the plain one, is always in use
    std::vector<uint16_t> symbols = std::vector<uint16_t>(size_t(TableCount) * KeyCount);
    std::vector<Accent> accents;

    uint16_t symbol(int table, int keycode) const { return symbols[size_t(table) * KeyCount + size_t(keycode)]; }
    uint16_t &symbol(int table, int keycode) { return symbols[size_t(table) * KeyCount + size_t(keycode)]; }
};

// Opens tty (a path such as /dev/tty2) to read the keymap; or, with tty
// empty, the first console found in Unicode mode: the controlling terminal
// when it is a console, the foreground console (/dev/tty0), then the other
// consoles in use, every path under root (empty for /). On failure says why
// in *problem (a console in another mode included) and gives no descriptor;
// else the console, with the path it was opened as in *opened.
VFd openConsoleForKeymap(const std::string &tty, const std::string &root, std::string *opened, std::string *problem);

// Reads the keymap through a console descriptor; none, with the reason in
// *problem, when the descriptor is no console or the reading fails.
std::optional<VConsoleKeymap> readConsoleKeymap(int fd, std::string *problem);

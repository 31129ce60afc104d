#pragma once
// The text form of a keymap file: one record per line, so that a layout can be
// dumped, edited and compiled again. Formatting tables and parsing the text
// gives back the same records in the same order.
//
//   key KEYCODE UNICODE KEY MODIFIERS FLAGS SPECIAL
//   compose FIRST SECOND RESULT
//   group NAME          the key lines after it are a layout group's (a version 2 file)
//   group-led LED       num, caps or scroll: lit while a group other than the first is active
//
// KEYCODE is a Linux key name (KEY_A, BTN_LEFT) or a number; KEY and SPECIAL
// are numbers (decimal, or hex after 0x). Characters are a quoted character
// ('a', 'é': one character of the Basic Multilingual Plane in UTF-8, '\'' and
// '\\' for a quote and a backslash), U+XXXX or "none". MODIFIERS and FLAGS are
// "none" or names joined by '+' (flag bits without a name as hex). Text from a
// '#' outside quotes to the end of a line is a comment.
//
// The writer names every key code the kernel's headers name, and quotes every
// character that shows as itself; controls, spaces other than U+0020,
// invisible formatting characters, combining marks, surrogates and private-use
// characters stay U+XXXX (vkeymaptext_characters.h).
//
// The library vesk_keymaptext, for tools: the plugin module reads keymap files only.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vkeymap.h"
#include "vkeymapfile.h"

// The two tables of a keymap, records in table order, and its layout groups.
struct VKeymapTables {
    std::vector<VKeymap::KeymapEntry> keymap;
    std::vector<VKeymap::ComposeEntry> composeTable;
    // Each group's name and record count, the groups' records one after
    // another in keymap; none for a text without group lines (version 1).
    std::vector<VKeymapFileGroup> groups;
    int32_t groupLed = -1;  // LED_NUML, LED_CAPSL, LED_SCROLLL; -1 for none
};

// Why a text was refused, and where.
struct VKeymapTextError {
    size_t line = 0;  // 1 for the first line; 0 when the text as a whole is at fault
    std::string reason;

    // "SOURCE:LINE: reason", or "SOURCE: reason" for the text as a whole.
    std::string message(std::string_view source) const;
};

// The whole text of the tables: a first line with the record counts, a legend
// of the format, then a line for every keymap record and every compose record,
// with a comment for people where a field does not say it all (a character
// written as a number, what a special code does).
// With groups (which count keymap's records), a group line before the
// records of each group, after a group-led line when groupLed is an LED.
std::string formatKeymapText(std::span<const VKeymap::KeymapEntry> keymap,
                             std::span<const VKeymap::ComposeEntry> composeTable,
                             std::span<const VKeymapFileGroup> groups = {}, int32_t groupLed = -1);

// Parses a whole text. The first bad line refuses it, and so does a text
// without key records, or with groups that a keymap file cannot hold (key
// lines before the first group line, a group without them); error is
// untouched on success.
std::optional<VKeymapTables> parseKeymapText(std::string_view text, VKeymapTextError &error);

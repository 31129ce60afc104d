# Writes the table of Linux key names (KEY_* and BTN_*) from the kernel's
# input-event-codes.h; run with -DHEADER=<path> -DOUTPUT=<file>.
#
# Every name the header defines is taken, aliases included, so that a text may
# use any of them; a name whose value is a number (not another name) and that
# is not the start marker of a button range is the one shown for its code.
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${HEADER}" lines REGEX "^#define[ \t]+(KEY|BTN)_[A-Z0-9_]+[ \t]")
set(range_markers BTN_MISC BTN_MOUSE BTN_JOYSTICK BTN_GAMEPAD BTN_DIGI BTN_WHEEL BTN_TRIGGER_HAPPY)
set(not_keys KEY_MAX KEY_CNT KEY_MIN_INTERESTING)
set(rows "")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^#define[ \t]+([A-Z0-9_]+)[ \t]+([A-Za-z0-9_]+)" _ "${line}")
  set(name "${CMAKE_MATCH_1}")
  set(value "${CMAKE_MATCH_2}")
  # A ';' in a comment splits a line in two list elements: the second matches nothing.
  if(name STREQUAL "" OR name IN_LIST not_keys)
    continue()
  endif()
  if(value MATCHES "^(0x[0-9a-fA-F]+|[0-9]+)$" AND NOT name IN_LIST range_markers)
    set(shown true)
  else()
    set(shown false)
  endif()
  string(APPEND rows "    {\"${name}\", ${name}, ${shown}},\n")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from ${HEADER} by GenerateLinuxKeyNames.cmake.
#include \"vlinuxkeynames_table.h\"

#include <linux/input-event-codes.h>

const VLinuxKeyNameRow vLinuxKeyNameRows[] = {
${rows}};
const size_t vLinuxKeyNameRowCount = sizeof vLinuxKeyNameRows / sizeof vLinuxKeyNameRows[0];
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

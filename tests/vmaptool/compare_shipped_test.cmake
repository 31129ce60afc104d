# vmaptool compare over every keymap that from-xkb wrote into KEYMAPS: the
# layout and variant come from the file name (de-nodeadkeys: de, variant
# nodeadkeys); us.vmap is the built-in keymap and has its own test.
# KNOWN lists the keymaps still differing outside the format's limits: Caps Lock
# on a Shift+AltGr level whose capital XKB types (ie æ, us-intl ç, gr ϛ) and the
# keypad minus's AltGr level (fr-bepo, no).
set(KNOWN fr-bepo gr ie no us-intl)
file(GLOB keymaps ${KEYMAPS}/*.vmap)
list(LENGTH keymaps count)
if(count LESS 38)
  message(FATAL_ERROR "only ${count} keymaps in ${KEYMAPS}")
endif()
set(failed "")
foreach(file IN LISTS keymaps)
  get_filename_component(name ${file} NAME_WE)
  if(name STREQUAL "us")
    continue()
  endif()
  string(FIND ${name} "-" dash)
  if(dash EQUAL -1)
    set(layout ${name})
    set(variant "")
  else()
    string(SUBSTRING ${name} 0 ${dash} layout)
    math(EXPR start "${dash} + 1")
    string(SUBSTRING ${name} ${start} -1 variant)
  endif()
  execute_process(COMMAND ${VMAPTOOL} compare ${file} --layout ${layout} --variant "${variant}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  list(FIND KNOWN ${name} known)
  if(known EQUAL -1 AND NOT rc EQUAL 0)
    string(APPEND failed "${name} (${layout} ${variant}): rc ${rc}\n${out}${err}\n")
  elseif(known GREATER -1 AND rc EQUAL 0)
    string(APPEND failed "${name} agrees now: take it off the known list\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()

# vmaptool check over every keymap in KEYMAPS (the built-in us.vmap and those
# from-xkb wrote): the plugin loads each one and the lint finds no problem in
# it, so any exit but 0 fails, nor a limit of the format.
file(GLOB keymaps ${KEYMAPS}/*.vmap)
if(NOT keymaps)
  message(FATAL_ERROR "no keymaps in ${KEYMAPS}")
endif()
set(failed "")
foreach(file IN LISTS keymaps)
  execute_process(COMMAND ${VMAPTOOL} check ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  get_filename_component(name ${file} NAME)
  if(NOT rc EQUAL 0)
    string(APPEND failed "${name}: rc ${rc}\n${out}${err}\n")
  endif()
  # Every dead key of a shipped keymap has a character, its own or its combining mark.
  if(out MATCHES "a limit of the format")
    string(APPEND failed "${name}: a dead key without a character\n${out}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()

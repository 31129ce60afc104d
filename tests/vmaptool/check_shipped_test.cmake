# vmaptool check over every keymap in KEYMAPS (the built-in us.vmap and those
# from-xkb wrote): the plugin loads each one and the lint finds no problem in
# it, so any exit but 0 fails.
file(GLOB keymaps ${KEYMAPS}/*.vmap)
if(NOT keymaps)
  message(FATAL_ERROR "no keymaps in ${KEYMAPS}")
endif()
set(failed "")
foreach(file IN LISTS keymaps)
  execute_process(COMMAND ${VMAPTOOL} check ${file}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    get_filename_component(name ${file} NAME)
    string(APPEND failed "${name}: rc ${rc}\n${out}${err}\n")
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()

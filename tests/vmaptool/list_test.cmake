# Run by ctest: vmaptool list over the directories of VESK_KEYMAP_PATH.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/first ${WORK}/second ${WORK}/empty ${WORK}/first/folder.vmap)
foreach(keymap first/us first/de-nodeadkeys first/us,ru first/us,ru-phonetic,ua second/us second/My_Layout second/us,)
  execute_process(COMMAND ${VMAPTOOL} builtin ${WORK}/${keymap}.vmap RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vmaptool builtin ${WORK}/${keymap}.vmap exited with ${status}")
  endif()
endforeach()
file(WRITE ${WORK}/first/README "not a keymap")

set(failures)

# expect(STATUS STREAM EXPECTED PATH): vmaptool list with VESK_KEYMAP_PATH=PATH
# exits with STATUS and prints exactly EXPECTED on STREAM (stdout or stderr).
function(expect status stream expected path)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env VESK_KEYMAP_PATH=${path} ${VMAPTOOL} list
                  RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT got STREQUAL status OR NOT "${${stream}}" STREQUAL "${expected}")
    string(APPEND failures "VESK_KEYMAP_PATH=${path} vmaptool list: status ${got} (want ${status}), ${stream} is not"
                           "\n${expected}\n  stdout: ${stdout}\n  stderr: ${stderr}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

# Names in name order, the layouts and variants they read as (layouts joined by
# ',' are the groups of one keymap); only NAME.vmap files count.
expect(0 stdout "Keymaps in ${WORK}/first:
  de-nodeadkeys        layout de, variant nodeadkeys
  us                   layout us
  us,ru                layouts us and ru
  us,ru-phonetic,ua    layouts us, ru (variant phonetic) and ua
" ${WORK}/first)
# Directories in search order; a name found earlier is marked, as keymap=NAME never reaches it.
expect(0 stdout "Keymaps in ${WORK}/first:
  de-nodeadkeys        layout de, variant nodeadkeys
  us                   layout us
  us,ru                layouts us and ru
  us,ru-phonetic,ua    layouts us, ru (variant phonetic) and ua
Keymaps in ${WORK}/second:
  My_Layout
  us                   layout us (not used: found in an earlier directory)
  us,
" "${WORK}/first:${WORK}/empty:${WORK}/second")
expect(1 stderr "vmaptool: no keymaps (NAME.vmap) in ${WORK}/empty ${WORK}/missing\n" "${WORK}/empty:${WORK}/missing")

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

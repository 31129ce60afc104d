# Run by ctest: vmaptool's text must carry every bit of a keymap file.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder> -DSOURCE=<tools/vmaptool>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run)
  execute_process(COMMAND ${VMAPTOOL} ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vmaptool ${ARGN} failed (${status}): ${err}")
  endif()
endfunction()

function(dump_to file text)
  execute_process(COMMAND ${VMAPTOOL} dump ${file} OUTPUT_FILE ${text} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vmaptool dump ${file} failed (${status}): ${err}")
  endif()
endfunction()

function(expect_same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

# The built-in tables: file, text, file again.
run(builtin ${WORK}/builtin.vmap)
file(SIZE ${WORK}/builtin.vmap size)
if(NOT size EQUAL 8242)
  message(FATAL_ERROR "builtin.vmap has ${size} bytes, not 8242")
endif()
dump_to(${WORK}/builtin.vmap ${WORK}/builtin.txt)
run(compile ${WORK}/builtin.txt ${WORK}/builtin-again.vmap)
expect_same(${WORK}/builtin.vmap ${WORK}/builtin-again.vmap)

# A hand-edited text with every kind of field compiles, and its dump compiles to the same bytes.
run(compile ${SOURCE}/../../tests/data/keymaps/edited.txt ${WORK}/edited.vmap)
file(SIZE ${WORK}/edited.vmap size)
if(NOT size EQUAL 100)  # 16 + 6 * 12 + 2 * 6
  message(FATAL_ERROR "edited.vmap has ${size} bytes, not 100")
endif()
dump_to(${WORK}/edited.vmap ${WORK}/edited-dump.txt)
run(compile ${WORK}/edited-dump.txt ${WORK}/edited-again.vmap)
expect_same(${WORK}/edited.vmap ${WORK}/edited-again.vmap)
file(READ ${WORK}/edited-dump.txt text)
foreach(expected "key 250 U+20AC 0xffffffff ShiftExtraA+ControlExtraB Letter+0xc0"
                 "key  14 none   0x01000000 Control+Alt   SystemKey       0x0300  # zap"
                 "compose U+0027 U+0041 none")
  string(REGEX REPLACE " +" " " squeezed "${text}")
  string(REGEX REPLACE " +" " " wanted "${expected}")
  string(FIND "${squeezed}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "dump of edited.vmap lacks '${expected}':\n${text}")
  endif()
endforeach()

# A bad line is reported with its number, and nothing is written.
file(WRITE ${WORK}/bad.txt "key 30 U+0061 0x41 none Letter 0\nkey 31 U+0073 0x53 Hyper Letter 0\n")
execute_process(COMMAND ${VMAPTOOL} compile ${WORK}/bad.txt ${WORK}/bad.vmap RESULT_VARIABLE status
                ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "bad.txt:2: bad modifiers 'Hyper'" OR EXISTS ${WORK}/bad.vmap)
  message(FATAL_ERROR "a bad modifier name was not refused: status ${status}, '${err}'")
endif()

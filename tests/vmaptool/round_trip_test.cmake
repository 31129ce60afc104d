# Run by ctest: vmaptool's text must carry every bit of a keymap file.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder> -DEDITED=<a hand-edited keymap text>
#   -DEDITED_NAMED=<the same text with key names and quoted characters>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# run(ARGUMENTS... [OUTPUT file]): vmaptool must succeed; OUTPUT takes what it prints.
function(run)
  cmake_parse_arguments(RUN "" "OUTPUT" "" ${ARGN})
  set(output)
  if(RUN_OUTPUT)
    set(output OUTPUT_FILE ${RUN_OUTPUT})
  endif()
  execute_process(COMMAND ${VMAPTOOL} ${RUN_UNPARSED_ARGUMENTS} ${output} RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN RUN_UNPARSED_ARGUMENTS " " arguments)
    message(FATAL_ERROR "vmaptool ${arguments} failed (${status}): ${err}")
  endif()
endfunction()

function(expect_size file bytes)
  file(SIZE ${file} size)
  if(NOT size EQUAL bytes)
    message(FATAL_ERROR "${file} has ${size} bytes, not ${bytes}")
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
expect_size(${WORK}/builtin.vmap 8242)  # 16 + 612 * 12 + 147 * 6
run(dump ${WORK}/builtin.vmap OUTPUT ${WORK}/builtin.txt)
run(compile ${WORK}/builtin.txt ${WORK}/builtin-again.vmap)
expect_same(${WORK}/builtin.vmap ${WORK}/builtin-again.vmap)

# A hand-edited text with every kind of field compiles, and its dump compiles to the same bytes.
run(compile ${EDITED} ${WORK}/edited.vmap)
expect_size(${WORK}/edited.vmap 100)  # 16 + 6 * 12 + 2 * 6
run(dump ${WORK}/edited.vmap OUTPUT ${WORK}/edited-dump.txt)
run(compile ${WORK}/edited-dump.txt ${WORK}/edited-again.vmap)
expect_same(${WORK}/edited.vmap ${WORK}/edited-again.vmap)
file(READ ${WORK}/edited-dump.txt text)
string(REGEX REPLACE " +" " " squeezed "${text}")
# The dump names the key codes and quotes the characters that the numeric text gave.
foreach(expected "key 250 '€' 0xffffffff ShiftExtraA+ControlExtraB Letter+0xc0"
                 "key KEY_BACKSPACE none 0x01000000 Control+Alt SystemKey 0x0300  # zap"
                 "compose '\\'' 'A' none")
  string(REGEX REPLACE " +" " " wanted "${expected}")
  string(FIND "${squeezed}" "${wanted}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "dump of edited.vmap lacks '${expected}':\n${text}")
  endif()
endforeach()

# Names and quoted characters compile to the bytes of the numbers they stand for.
run(compile ${EDITED_NAMED} ${WORK}/edited-named.vmap)
expect_same(${WORK}/edited.vmap ${WORK}/edited-named.vmap)

# A bad line is reported with its number, and nothing is written.
file(WRITE ${WORK}/bad.txt "key 30 U+0061 0x41 none Letter 0\nkey 31 U+0073 0x53 Hyper Letter 0\n")
execute_process(COMMAND ${VMAPTOOL} compile ${WORK}/bad.txt ${WORK}/bad.vmap RESULT_VARIABLE status
                ERROR_VARIABLE err)
if(status EQUAL 0 OR NOT err MATCHES "bad.txt:2: bad modifiers 'Hyper'" OR EXISTS ${WORK}/bad.vmap)
  message(FATAL_ERROR "a bad modifier name was not refused: status ${status}, '${err}'")
endif()

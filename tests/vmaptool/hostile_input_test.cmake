# Run by ctest: vmaptool on input that costs more than it holds, on outputs
# nobody reads, and on text that a terminal would take for commands.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder> -DSANITIZED=<ON when built with AddressSanitizer>
# Every run has its memory bounded (an address-space limit, or the sanitizer's
# own limit where that does not work) and a time after which it counts as
# hanging, so that a fault shows as a failure and not as a machine out of memory.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/keymap.txt "key KEY_A 'a' 0x41 none Letter 0\n")
execute_process(COMMAND ${VMAPTOOL} builtin ${WORK}/builtin.vmap)

if(SANITIZED)
  set(bounded ${CMAKE_COMMAND} -E env ASAN_OPTIONS=hard_rss_limit_mb=1024)
else()
  set(bounded prlimit --as=1073741824 --)
endif()

set(failures)

# run(ARGUMENTS...): vmaptool ARGUMENTS, bounded; sets status, stdout and
# stderr, and stderr_hex (its bytes as hex digits), in the caller.
function(run)
  execute_process(COMMAND ${bounded} ${VMAPTOOL} ${ARGN} TIMEOUT 60 RESULT_VARIABLE got
                  OUTPUT_VARIABLE out ERROR_FILE ${WORK}/stderr)
  file(READ ${WORK}/stderr err)
  file(READ ${WORK}/stderr hex HEX)
  set(status "${got}" PARENT_SCOPE)
  set(stdout "${out}" PARENT_SCOPE)
  set(stderr "${err}" PARENT_SCOPE)
  set(stderr_hex "${hex}" PARENT_SCOPE)
endfunction()

# fail(WHAT): records WHAT with the last run's outcome.
function(fail what)
  string(APPEND failures "${what}: status ${status}\n  stdout: ${stdout}\n  stderr: ${stderr}\n")
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

# Input without end: compile reads no more than a keymap text can hold.
run(compile /dev/zero ${WORK}/zero.vmap)
if(NOT (status EQUAL 1 AND stderr MATCHES "^vmaptool: cannot read /dev/zero: longer than 32 MiB"))
  fail("compile /dev/zero")
endif()

# A header that matches a sparse file of a hundred million records (1.2 GB in
# a few kilobytes of disk): refused from the header, by every command that reads it.
set(header "VMAP\\000\\000\\000\\001\\005\\365\\341\\000\\000\\000\\000\\000")  # 100000000 keymap records
set(sparse ${WORK}/sparse.vmap)
execute_process(COMMAND sh -c "printf '${header}' >'${sparse}' && truncate -s 1200000016 '${sparse}'"
                RESULT_VARIABLE made)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "cannot make ${WORK}/sparse.vmap")
endif()
set(refused "Keymap file '[^']*/sparse.vmap' can not be loaded: it announces more than 65536 keymap or 65536 ")
string(APPEND refused "compose records.")
foreach(command check dump)
  run(${command} ${WORK}/sparse.vmap)
  if(NOT (status EQUAL 1 AND stderr MATCHES "${refused}"))
    fail("${command} sparse.vmap")
  endif()
endforeach()
run(compare ${WORK}/sparse.vmap --layout us)
if(NOT (status EQUAL 1 AND stderr MATCHES "${refused}"))
  fail("compare sparse.vmap")
endif()

# An output that is a FIFO nobody reads fails at once; nothing waits for a reader.
execute_process(COMMAND mkfifo ${WORK}/fifo)
set(no_reader "Could not create keymap file '[^']*/fifo' \\(No such device or address\\)")
foreach(command "builtin;${WORK}/fifo" "compile;${WORK}/keymap.txt;${WORK}/fifo"
                "from-xkb;--layout;us;--no-check;-o;${WORK}/fifo")
  run(${command})
  if(NOT (status EQUAL 1 AND stderr MATCHES "${no_reader}"))
    fail("${command}")
  endif()
endforeach()

# Outside text in messages: escape sequences, NUL bytes and a 10 MB word are
# shown escaped, and cut; no control byte but a line's end reaches stderr.
string(ASCII 27 esc)
string(ASCII 7 bel)
file(WRITE ${WORK}/escapes.txt "${esc}[2J${esc}]0:title${bel} 'a' 0x41 none none 0\n")
execute_process(COMMAND head -c 100 /dev/zero OUTPUT_FILE ${WORK}/nul.txt)
string(REPEAT "A" 10000000 word)
file(WRITE ${WORK}/long.txt "key KEY_A ${word} 0x41 none none 0\n")
set(word)
# stderr as hex digit pairs, holding a control byte other than a new line.
set(control_byte "^([0-9a-f][0-9a-f])*(0[0-9]|0[b-f]|1[0-9a-f]|7f)")
set(left_out "\\[\\.\\.\\. [0-9]+ bytes left out \\.\\.\\.\\]")

set(escaped_sequences "\\\\x1b\\[2J\\\\x1b\\]0:title\\\\x07")
run(compile ${WORK}/escapes.txt ${WORK}/out.vmap)
if(NOT (status EQUAL 1 AND NOT stderr_hex MATCHES "${control_byte}"
        AND stderr MATCHES "escapes.txt:1: unknown record '${escaped_sequences}' \\(key, compose, group or group-led\\)\n$"))
  fail("compile escapes.txt")
endif()
run(compile ${WORK}/nul.txt ${WORK}/out.vmap)
if(NOT (status EQUAL 1 AND NOT stderr_hex MATCHES "${control_byte}"
        AND stderr MATCHES "nul.txt:1: unknown record '(\\\\x00)+${left_out}(\\\\x00)+' \\(key, compose, group or group-led\\)\n$"))
  fail("compile nul.txt")
endif()
run(compile ${WORK}/long.txt ${WORK}/out.vmap)
string(LENGTH "${stderr}" length)
if(NOT (status EQUAL 1 AND length LESS 600
        AND stderr MATCHES "long.txt:1: bad character 'A+${left_out}A+' \\(a quoted character"))
  fail("compile long.txt (${length} bytes on stderr)")
endif()
run("${esc}[2J")
if(NOT (status EQUAL 2 AND NOT stderr_hex MATCHES "${control_byte}"
        AND stderr MATCHES "^vmaptool: unknown command '\\\\x1b\\[2J'; the commands are"))
  fail("an escape sequence as the command")
endif()
run(compare ${WORK}/builtin.vmap --layout us "${esc}[2J")
if(NOT (status EQUAL 2 AND NOT stderr_hex MATCHES "${control_byte}"
        AND stderr MATCHES "^vmaptool: compare: unknown option '\\\\x1b\\[2J'\n"))
  fail("an escape sequence as an option")
endif()

# Options that libxkbcommon does not know: it would compile the layout without
# them; vmaptool refuses the layout and writes nothing.
run(from-xkb --layout us --options frob:nonsense -o ${WORK}/options.vmap)
if(NOT (status EQUAL 1 AND NOT EXISTS ${WORK}/options.vmap
        AND stderr MATCHES "Unrecognized RMLVO option \"frob:nonsense\" was ignored\n"
        AND stderr MATCHES "\nvmaptool: libxkbcommon reported errors compiling layout 'us' variant '' options 'frob:"))
  fail("from-xkb --options frob:nonsense")
endif()
run(compare ${WORK}/builtin.vmap --layout us --options "ctrl:nocaps,${esc}[2J")
if(NOT (status EQUAL 1 AND NOT stderr_hex MATCHES "${control_byte}"
        AND stderr MATCHES "options 'ctrl:nocaps,\\\\x1b\\[2J'"))
  fail("compare --options with an escape sequence")
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# Included by the command-line test scripts of vmaptool (run with -P by ctest;
# VMAPTOOL names the program). Failures are collected in `failures` and
# reported together by expect_vmaptool_report().

set(failures)

# expect(STATUS STREAM REGEX ARGUMENTS...): vmaptool ARGUMENTS exits with STATUS
# and prints text matching REGEX on STREAM (stdout or stderr).
function(expect status stream regex)
  execute_process(COMMAND ${VMAPTOOL} ${ARGN} RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT got STREQUAL status OR NOT "${${stream}}" MATCHES "${regex}")
    list(JOIN ARGN " " arguments)
    string(APPEND failures "vmaptool ${arguments}: status ${got} (want ${status}), ${stream} does not match"
                           " '${regex}'?\n  stdout: ${stdout}\n  stderr: ${stderr}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_vmaptool_report)
  if(failures)
    message(FATAL_ERROR "${failures}")
  endif()
endfunction()

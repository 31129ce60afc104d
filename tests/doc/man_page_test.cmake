# One manual page (PAGE): groff and man render it without a warning, it has
# the sections of its kind, and it names what it must:
#   a program's page (HELP_TOOL given): every option, command, plugin parameter
#   and environment variable that `HELP_TOOL --help` lists;
#   the keymap file page (section 5): every modifier and flag name of NAMES_HEADER.

foreach(tool GROFF MAN)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} not found: install the Debian packages groff-base and man-db")
  endif()
endforeach()

execute_process(COMMAND ${GROFF} -man -ww -z ${PAGE}
                RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww -z ${PAGE} (exit ${status}):\n${warnings}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80
                        ${MAN} --warnings -E UTF-8 -l ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man -l ${PAGE} (exit ${status}):\n${warnings}")
endif()

if(PAGE MATCHES "\\.1$")
  set(sections NAME SYNOPSIS DESCRIPTION "EXIT STATUS" ENVIRONMENT "SEE ALSO")
else()
  set(sections NAME DESCRIPTION "FILE FORMAT" "TEXT FORM" EXAMPLE "SEE ALSO")
endif()
foreach(section IN LISTS sections)
  string(FIND "${rendered}" "\n${section}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no section ${section}:\n${rendered}")
  endif()
endforeach()

# What the page's source says, with roff's minus signs and font changes undone.
file(READ ${PAGE} source)
string(REPLACE "\\-" "-" source "${source}")
string(REGEX REPLACE "\\\\f[BIRP]" "" source "${source}")

set(required)
if(HELP_TOOL)
  execute_process(COMMAND ${HELP_TOOL} --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HELP_TOOL} --help exited with ${status}")
  endif()
  # Options (-x, --long-name) where a word starts, commands and plugin parameters ("keymap=", "hotplug") at the
  # start of an indented line, variables.
  # (Brackets go first: an open bracket would join the rest of a CMake list into one element.)
  string(REGEX REPLACE "[][]" " " help "${help}")
  string(REGEX MATCHALL "(^|[ ,\n])--?[a-z]([a-z-]*[a-z])?" options "${help}")
  string(REGEX MATCHALL "\n  [a-z][a-z-]*[a-z=]" commands "${help}")
  string(REGEX MATCHALL "VESK_[A-Z_]+" variables "${help}")
  foreach(word IN LISTS options commands variables)
    string(REGEX REPLACE "^[ ,\n]+| +$" "" word "${word}")
    list(APPEND required "${word}")
  endforeach()
else()
  file(READ ${NAMES_HEADER} header)
  string(REGEX MATCHALL "VKeymap::[A-Za-z]+, \"[A-Za-z]+\"" entries "${header}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE ".*\"([A-Za-z]+)\"" "\\1" name "${entry}")
    list(APPEND required "${name}")
  endforeach()
endif()
list(REMOVE_DUPLICATES required)
list(LENGTH required count)
if(count EQUAL 0)
  message(FATAL_ERROR "found nothing that ${PAGE} must name: the help text or the names table changed form")
endif()

set(missing)
foreach(word IN LISTS required)
  string(FIND "${source}" "${word}" at)
  if(at EQUAL -1)
    list(APPEND missing "${word}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "${PAGE} does not mention: ${missing}")
endif()
message(STATUS "${PAGE}: renders cleanly and names all ${count}: ${required}")

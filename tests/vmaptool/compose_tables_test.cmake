# Run by ctest: where libxkbcommon finds no Compose tables (libx11-data is not
# installed), from-xkb and compare say once which package holds them.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/no-locale)
# Nothing of one's own: libxkbcommon looks only in XLOCALEDIR, which is empty.
set(ENV{XLOCALEDIR} ${WORK}/no-locale)
foreach(variable XCOMPOSEFILE XDG_CONFIG_HOME HOME VESK_KEYMAP_PATH)
  unset(ENV{${variable}})
endforeach()
execute_process(COMMAND ${VMAPTOOL} builtin ${WORK}/us.vmap RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "vmaptool builtin ${WORK}/us.vmap exited with ${status}")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/expect_vmaptool.cmake)

string(CONCAT hint "vmaptool: libxkbcommon finds no Compose tables in ${WORK}/no-locale; "
                   "Debian's package libx11-data holds them \\(apt-get install libx11-data\\)\n")
# Once, though the conversion and the comparison after it each look for the tables.
expect(1 stderr "^([^\n]*\n)*${hint}vmaptool: no compose table for en_US.UTF-8 or C.UTF-8: dead keys compose nothing\n"
       from-xkb --layout de -o ${WORK}/de.vmap)
foreach(arguments "from-xkb;--layout;de;-o;${WORK}/de.vmap" "compare;${WORK}/us.vmap;--layout;us")
  execute_process(COMMAND ${VMAPTOOL} ${arguments} OUTPUT_QUIET ERROR_VARIABLE stderr)
  string(REGEX MATCHALL "package libx11-data" told "${stderr}")
  list(LENGTH told times)
  if(NOT times EQUAL 1)
    string(APPEND failures "vmaptool ${arguments}: told of libx11-data ${times} times, not once\n  stderr: ${stderr}\n")
  endif()
endforeach()
# Where the tables are, nothing is said of them.
unset(ENV{XLOCALEDIR})
expect(0 stderr "^$" from-xkb --layout de -o ${WORK}/de.vmap)

expect_vmaptool_report()

# Run by ctest: dump, check and compare take a keymap as keymap= names it, a
# path or a name of the keymap directories (system included), say which file a
# name is, and explain a name or a path that leads to no file.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/keymaps ${WORK}/root/etc/default ${WORK}/bare)
foreach(name de de-nodeadkeys)
  execute_process(COMMAND ${VMAPTOOL} builtin ${WORK}/keymaps/${name}.vmap RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "vmaptool builtin ${WORK}/keymaps/${name}.vmap exited with ${status}")
  endif()
endforeach()
set(ENV{VESK_KEYMAP_PATH} ${WORK}/keymaps)
unset(ENV{VESK_SYSTEM_ROOT})

include(${CMAKE_CURRENT_LIST_DIR}/expect_vmaptool.cmake)

# A name that resolves: the file is said on stderr, and the command reads it.
expect(0 stderr "^vmaptool: de is ${WORK}/keymaps/de.vmap\n$" dump de)
expect(0 stdout "^# \\.vmap keymap, version 1: 612 keymap records, 147 compose records\n" dump de)
expect(0 stdout "^${WORK}/keymaps/de-nodeadkeys.vmap: the plugin loads it: 612 keymap records" check de-nodeadkeys)
expect(1 stderr "^vmaptool: de is ${WORK}/keymaps/de.vmap\n" compare de --layout de)

# A name found nowhere: the reader's warning, then where it was looked for and the nearest names.
string(CONCAT explained "^Could not open keymap file 'deu'\n"
                         "vmaptool: deu: no such file, and no keymap deu.vmap in ${WORK}/keymaps\n"
                         "vmaptool: deu: the nearest keymap name is de; 'vmaptool list' shows them all\n$")
expect(1 stderr "${explained}" dump deu)
expect(1 stdout "^DE: the plugin cannot load it and keeps the built-in US layout\n$" check DE)
expect(1 stderr "\nvmaptool: DE: the nearest keymap name is de; 'vmaptool list' shows them all\n$" check DE)
string(CONCAT nearest "\nvmaptool: de-nodeadkey: the nearest keymap names are de-nodeadkeys and de; "
                      "'vmaptool list' shows them all\n$")
expect(1 stderr "${nearest}" compare de-nodeadkey --layout de)
expect(1 stderr "\nvmaptool: xyzzy: 'vmaptool list' shows the keymaps there are\n$" dump xyzzy)
# A path is never a name; one that cannot be opened is given the system's reason.
string(CONCAT unopened "^Could not open keymap file '${WORK}/keymaps/deu.vmap'\n"
                       "vmaptool: ${WORK}/keymaps/deu.vmap: No such file or directory\n$")
expect(1 stderr "${unopened}" dump ${WORK}/keymaps/deu.vmap)

# system: the keymap of the layout the configuration names, or what makes one.
file(WRITE ${WORK}/root/etc/default/keyboard "XKBLAYOUT=de\nXKBVARIANT=nodeadkeys\n")
set(ENV{VESK_SYSTEM_ROOT} ${WORK}/root)
string(CONCAT resolved "^vmaptool: system is de-nodeadkeys \\(the layout of ${WORK}/root/etc/default/keyboard\\): "
                       "${WORK}/keymaps/de-nodeadkeys.vmap\n$")
expect(0 stderr "${resolved}" dump system)
file(WRITE ${WORK}/root/etc/default/keyboard "XKBLAYOUT=fr\n")
string(CONCAT no_keymap "^vmaptool: system: ${WORK}/root/etc/default/keyboard names the layout 'fr', and no keymap "
                        "of it is found; 'vmaptool from-xkb --layout fr -o FILE.vmap' makes one\n$")
expect(1 stderr "${no_keymap}" check system)
set(ENV{VESK_SYSTEM_ROOT} ${WORK}/bare)
string(CONCAT console "^vmaptool: system: no configuration file names a layout, so keymap=system takes the "
                      "console's keymap; 'vmaptool from-console -o console.vmap' writes it as a file\n$")
expect(1 stderr "${console}" dump system)

expect_vmaptool_report()

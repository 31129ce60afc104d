# Run by ctest: what vmaptool from-xkb returns and says for each kind of command line.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder>
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

include(${CMAKE_CURRENT_LIST_DIR}/expect_vmaptool.cmake)

expect(0 stdout "from-xkb --layout L " --help)
expect(2 stderr "^vmaptool: from-xkb needs --layout L and -o OUT.vmap\n" from-xkb --layout de)
expect(2 stderr "^vmaptool: from-xkb needs --layout L and -o OUT.vmap\n" from-xkb -o ${WORK}/x.vmap)
expect(2 stderr "^vmaptool: from-xkb: --variant needs a value\n" from-xkb --layout de -o ${WORK}/x.vmap --variant)
expect(2 stderr "^vmaptool: from-xkb: unknown option '--frob'\n" from-xkb --frob x)
# libxkbcommon says first what it could not find.
expect(1 stderr "\nvmaptool: libxkbcommon cannot compile layout 'no-such-layout'" from-xkb --layout no-such-layout
       -o ${WORK}/x.vmap)
expect(1 stderr "Could not create keymap file '[^']*/no/such/folder/de.vmap'" from-xkb --layout de
       -o ${WORK}/no/such/folder/de.vmap)
# An empty variant and empty options mean none. (Called directly: a list
# passed on to expect() would lose its empty arguments.)
execute_process(COMMAND ${VMAPTOOL} from-xkb --layout de --variant "" --options "" -o ${WORK}/de.vmap
                RESULT_VARIABLE got OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
set(summary "/de.vmap: [0-9]+ records, [0-9]+ compose records; not expressible: [^\n]*levels above the fourth")
if(NOT got EQUAL 0 OR NOT stdout MATCHES "${summary}")
  string(APPEND failures "from-xkb --layout de --variant '' --options '': status ${got}\n"
                         "  stdout: ${stdout}\n  stderr: ${stderr}\n")
endif()
expect(0 stdout "\nkey KEY_Y +'z' +0x0000005a none +Letter " dump ${WORK}/de.vmap)
# What it wrote is compared with the layout, as vmaptool compare does, unless --no-check.
expect(0 stdout "\n[^\n]*/de.vmap: compared with the layout: 0 differences, [0-9]+ within the format's limits"
       from-xkb --layout de -o ${WORK}/de.vmap)
expect(0 stdout "^[^\n]*/de.vmap: [0-9]+ records, [^\n]*\n$" from-xkb --no-check --layout de -o ${WORK}/de.vmap)
expect(0 stdout "/us-intl.vmap: [0-9]+ records" from-xkb --layout us --variant intl --no-check -o ${WORK}/us-intl.vmap)
expect(0 stdout "\n0 differences, " compare ${WORK}/us-intl.vmap --variant intl --layout us)
expect(0 stdout "\n0 differences, " compare ${WORK}/us-intl.vmap --rules evdev --variant intl --layout us --model pc105)
expect(2 stderr "^vmaptool: from-xkb: unknown option '--check'\n" from-xkb --check --layout de -o ${WORK}/de.vmap)
expect(0 stdout "/us.vmap: [0-9]+ records, 0 compose records; everything expressed\n[^\n]*/us.vmap: compared with the layout: 0 differences[^\n]*\n$"
       from-xkb --layout us --model pc104 --rules evdev -o ${WORK}/us.vmap)

expect_vmaptool_report()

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

# Layouts as groups of one keymap, switched as the options say.
string(CONCAT summary "/us,ru.vmap: [0-9]+ records in 2 groups \\(us [0-9]+, ru [0-9]+\\), switched by "
                      "KEY_LEFTSHIFT KEY_RIGHTSHIFT KEY_LEFTALT KEY_RIGHTALT[ 0-9]*, [^\n]*\n"
                      "[^\n]*/us,ru.vmap: compared with the layout: 0 differences")
expect(0 stdout "${summary}" from-xkb --layout us,ru --options grp:alt_shift_toggle -o ${WORK}/us,ru.vmap)
expect(0 stdout "\n0 differences, " compare ${WORK}/us,ru.vmap --layout us,ru --options grp:alt_shift_toggle)
# Compared with other switches, or with one of the layouts, it differs.
string(CONCAT switches "^layout groups and their switches \\([0-9]+\\):\n"
                       "  us: KEY_LEFTCTRL Shift pressed and released: ours us, then us, layout ru, then ru\n")
expect(1 stdout "${switches}" compare ${WORK}/us,ru.vmap --layout us,ru --options grp:ctrl_shift_toggle)
expect(1 stdout "\n  groups: ours 2, layout 1; the keymap has a group for each layout\n"
       compare ${WORK}/us,ru.vmap --layout us)
expect(0 stdout "2 groups \\(us [0-9]+, ru-phonetic [0-9]+\\)" from-xkb --layout us,ru --variant ,phonetic
       --options grp:caps_toggle --no-check -o ${WORK}/us,ru-phonetic.vmap)
# What records cannot express is refused, and nothing is written.
file(REMOVE ${WORK}/two-leds.vmap)
string(CONCAT refused "^vmaptool: a keymap cannot express what --options grp:alt_shift_toggle,grp_led:num,"
                      "grp_led:caps does with layout groups; nothing is written\n"
                      "vmaptool:   XKB lights more than one LED outside the first group\n$")
expect(1 stderr "${refused}"
       from-xkb --layout us,ru --options grp:alt_shift_toggle,grp_led:num,grp_led:caps -o ${WORK}/two-leds.vmap)
if(EXISTS ${WORK}/two-leds.vmap)
  string(APPEND failures "from-xkb wrote two-leds.vmap, which it refused\n")
endif()
expect(1 stderr "^vmaptool: --layout names 5 layouts; a keymap holds at most 4\n$" from-xkb --layout us,ru,de,fr,ua
       -o ${WORK}/five.vmap)

expect_vmaptool_report()

# Run by ctest: what vmaptool returns and says for each kind of command line.
#   -DVMAPTOOL=<vmaptool> -DWORK=<scratch folder>
# The exit status is the one --help documents: 0 ended normally, 1 nothing was
# done (a file that cannot be read, parsed or written), 2 a wrong command line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/keymap.txt "key KEY_A 'a' 0x41 none Letter 0\n")
file(WRITE ${WORK}/empty.txt "")

include(${CMAKE_CURRENT_LIST_DIR}/expect_vmaptool.cmake)

# Usage: --help to stdout, a wrong command line to stderr, with what is wrong.
expect(0 stdout "Usage: vmaptool COMMAND" --help)
expect(0 stdout "\nExit status:\n  0  the command ended normally\n  1  nothing was done: [^\n]*\n  2  usage: " --help)
expect(2 stderr "Usage: vmaptool COMMAND")
expect(2 stderr "^vmaptool: unknown command 'frobnicate'; the commands are dump, builtin, compile, list, compare, check, from-xkb and from-console\n" frobnicate)
expect(2 stderr "^vmaptool: unknown command '--frob'" --frob x)
expect(2 stderr "^vmaptool: dump takes one argument: FILE\nSee vmaptool --help.\n$" dump)
expect(2 stderr "^vmaptool: dump takes one argument: FILE\n" dump a b)
expect(2 stderr "^vmaptool: builtin takes one argument: OUT.vmap\n" builtin)
expect(2 stderr "^vmaptool: list takes no arguments\n" list extra)
expect(2 stderr "^vmaptool: compile takes two arguments: IN.txt OUT.vmap\n" compile ${WORK}/keymap.txt)
expect(2 stderr "^vmaptool: compare needs --layout L\n" compare ${WORK}/builtin.vmap)
expect(2 stderr "^vmaptool: compare: unknown option '--frob'\n" compare ${WORK}/builtin.vmap --layout us --frob x)
expect(2 stderr "^vmaptool: compare: --model needs a value\n" compare ${WORK}/builtin.vmap --layout us --model)
expect(2 stderr "^vmaptool: compare: --layout needs a value\n" compare ${WORK}/builtin.vmap --layout)
expect(2 stderr "^vmaptool: check takes one argument: FILE\n" check)
expect(2 stderr "^vmaptool: from-console needs -o OUT.vmap\n" from-console --tty /dev/tty0)
expect(2 stderr "^vmaptool: from-console: unknown option '--layout'\n" from-console --layout de -o ${WORK}/c.vmap)
expect(2 stderr "^vmaptool: from-console: --tty needs a value\n" from-console -o ${WORK}/c.vmap --tty)
# A console named that is none, or is missing: nothing is written.
expect(1 stderr "^vmaptool: no console keymap to read: /dev/null is no console\n$"
       from-console --tty /dev/null -o ${WORK}/c.vmap)
expect(1 stderr "^vmaptool: no console keymap to read: [^\n]*/no-tty: No such file or directory\n$"
       from-console --tty ${WORK}/no-tty -o ${WORK}/c.vmap)
if(EXISTS ${WORK}/c.vmap)
  message(FATAL_ERROR "from-console wrote ${WORK}/c.vmap without a console")
endif()

# Nothing done: files that cannot be read, parsed or written.
expect(1 stderr "Could not open keymap file '[^']*/missing.vmap'" dump ${WORK}/missing.vmap)
expect(1 stderr "'[^']*/keymap.txt' is not a valid .vmap keymap file" dump ${WORK}/keymap.txt)
expect(1 stderr "^vmaptool: cannot read [^\n]*/missing.txt: No such file or directory\n$"
       compile ${WORK}/missing.txt ${WORK}/out.vmap)
expect(1 stderr "^vmaptool: cannot read [^\n]*: Is a directory\n$" compile ${WORK} ${WORK}/out.vmap)
expect(1 stderr "/empty.txt: no key records: a keymap needs at least one\n$"
       compile ${WORK}/empty.txt ${WORK}/out.vmap)
expect(1 stderr "Could not create keymap file '[^']*/no/such/folder/out.vmap'" builtin ${WORK}/no/such/folder/out.vmap)
expect(1 stderr "Could not create keymap file" compile ${WORK}/keymap.txt ${WORK}/no/such/folder/out.vmap)

# Ended normally, silently.
expect(0 stderr "^$" builtin ${WORK}/builtin.vmap)
expect(0 stderr "^$" compile ${WORK}/keymap.txt ${WORK}/out.vmap)
expect(0 stdout "\nkey KEY_A +'a' +0x00000041 " dump ${WORK}/out.vmap)

# The checks: the built-in keymap is clean; a one-record keymap is short and has no Shift.
expect(0 stdout "builtin.vmap: the plugin loads it: 612 keymap records, 147 compose records\nno problems\n$"
       check ${WORK}/builtin.vmap)
expect(1 stdout "no Modifier record holds Shift.*much fewer than a full layout.*\n2 problems\n$" check ${WORK}/out.vmap)
expect(1 stderr "is not a valid .vmap keymap file" check ${WORK}/keymap.txt)
expect(1 stderr "cannot compile layout 'no-such-layout'" compare ${WORK}/builtin.vmap --layout no-such-layout)
# The built-in tables are named as such, with what they do otherwise than XKB's us by design.
expect(1 stdout "^[^\n]*/builtin.vmap: the built-in US keymap, which differs from XKB's us by design: [^\n]*[.]\ncharacters \\([0-9]+\\):\n.*\n  KEY_Q: ours 'q', layout 'a'\n"
       compare ${WORK}/builtin.vmap --layout fr)

expect_vmaptool_report()

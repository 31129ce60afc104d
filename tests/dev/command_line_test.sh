#!/usr/bin/env bash
# command_line_test.sh DEV WORK_DIR
# The dev script's command line: help (three spellings) lists every command
# that the script runs and exits 0; no command prints the usage on stderr and
# exits 2; a misspelt command is named and exits 2. None of these may install
# or build anything: WORK_DIR/bin shadows every program that installing or
# building would run, and each of them fails the test by leaving its name.
# Then, with every package reported installed and a build that fails, demo
# shows the compiler's error (not the build's progress) and fails.
set -euo pipefail

dev=$1 work=$2

fail() {
    echo "command_line_test: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work/bin"
called=$work/called
for program in apt-get apt-cache dpkg-query sudo cmake ctest cpack ninja clang valgrind python3; do
    printf '#!/bin/sh\necho %s >>"%s"\nexit 1\n' "$program" "$called" >"$work/bin/$program"
    chmod +x "$work/bin/$program"
done

# The commands the script runs: the arms of its case statement that name one.
mapfile -t commands < <(sed -n 's/^    \([a-z][a-z-]*\))$/\1/p' "$dev")
for expected in demo test quick; do
    [[ " ${commands[*]} " == *" $expected "* ]] ||
        fail "found no '$expected' arm in $dev (found: ${commands[*]}): the case statement changed form"
done

# run ARGS...: runs dev with the shadowing programs first on PATH.
run() {
    set +e
    PATH="$work/bin:$PATH" "$dev" "$@" >"$work/out" 2>"$work/err"
    status=$?
    set -e
    if [ -s "$called" ]; then
        fail "dev $* ran $(sort -u "$called" | tr '\n' ' ')instead of answering at once"
    fi
}

# lists_every_command FILE: FILE is the usage text, with one line per command.
lists_every_command() {
    grep -q '^Usage: ' "$1" || fail "no usage line in: $(cat "$1")"
    for command in "${commands[@]}"; do
        grep -q "^  $command\( \|\$\)" "$1" || fail "the usage text lists no '$command':
$(cat "$1")"
    done
    grep -q -- '--help' "$1" || fail "the usage text does not name --help"
}

# args|exit status|stream with the usage|text that stderr must hold
cases=(
    "--help|0|out|"
    "-h|0|out|"
    "help|0|out|"
    "|2|err|"
    "tets|2|err|dev: unknown command 'tets'"
    "nosuch extra|2|err|dev: unknown command 'nosuch'"
)
for row in "${cases[@]}"; do
    IFS='|' read -r args want stream message <<<"$row"
    read -r -a argv <<<"$args"
    run "${argv[@]}"
    [ "$status" -eq "$want" ] || fail "dev $args exited with $status, not $want; stderr: $(cat "$work/err")"
    lists_every_command "$work/$stream"
    if [ "$stream" = out ]; then
        [ ! -s "$work/err" ] || fail "dev $args wrote to stderr: $(cat "$work/err")"
    else
        [ ! -s "$work/out" ] || fail "dev $args wrote to stdout: $(cat "$work/out")"
    fi
    if [ -n "$message" ]; then
        grep -qxF "$message" "$work/err" || fail "dev $args does not say \"$message\"; stderr: $(cat "$work/err")"
    fi
done

# A build that fails: configuring works, compiling does not.
printf '#!/bin/sh\necho "install ok installed"\n' >"$work/bin/dpkg-query"
cat >"$work/bin/cmake" <<'FAILING_BUILD'
#!/bin/sh
[ "$1" = --preset ] && exit 0
echo "[1/2] Building CXX object keyboard/CMakeFiles/vesk_keyboard.dir/vkeytranslator.cpp.o"
echo "FAILED: keyboard/CMakeFiles/vesk_keyboard.dir/vkeytranslator.cpp.o"
echo "keyboard/vkeytranslator.cpp:1:1: error: expected unqualified-id"
exit 1
FAILING_BUILD
set +e
PATH="$work/bin:$PATH" "$dev" demo >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" -ne 0 ] || fail "dev demo exited with 0 after a failed build"
grep -qF "keyboard/vkeytranslator.cpp:1:1: error: expected unqualified-id" "$work/err" ||
    fail "dev demo does not show the compiler's error; stderr: $(cat "$work/err")"
! grep -q '^\[1/2\]' "$work/out" "$work/err" || fail "dev demo shows the build's progress lines"

echo "command_line_test: ${#cases[@]} command lines answered at once; the usage lists ${commands[*]};" \
     "demo shows a failed build's error"

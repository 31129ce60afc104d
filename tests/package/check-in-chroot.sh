#!/usr/bin/env bash
# Installs the Debian package into a minimal Debian (a debootstrap minbase
# chroot) with apt-get, as a user would, and runs the installed programs there
# as a user's first hour goes: keyview without a keyboard, the keymaps by
# name, from-xkb and compare, the demo under umockdev (which the package
# suggests), and from-xkb without libx11-data (which it recommends).
#   tests/package/check-in-chroot.sh PACKAGE.deb [CHROOT]
# CHROOT (default /tmp/vesk-pkgchroot) is made with debootstrap when it does not
# exist yet; an existing one is reused, the package purged from it first. Needs
# root, debootstrap and the network (Debian's archive).
set -euo pipefail

deb=${1:?usage: check-in-chroot.sh PACKAGE.deb [CHROOT]}
root=${2:-/tmp/vesk-pkgchroot}
suite=bookworm
[ -f "$deb" ] || { echo "check-in-chroot: no such package: $deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "check-in-chroot: needs root (chroot, mount)" >&2; exit 2; }

say() { printf '\033[1m== %s\033[0m\n' "$*" >&2; }

if [ ! -x "$root/bin/sh" ]; then
    say "debootstrap --variant=minbase $suite $root"
    start=$(date +%s)
    debootstrap --variant=minbase "$suite" "$root" >"$root.debootstrap.log" 2>&1 \
        || { tail -n 20 "$root.debootstrap.log" >&2; exit 1; }
    say "minbase chroot made in $(( $(date +%s) - start )) s"
fi

mount -t proc proc "$root/proc"
mount -t devpts -o newinstance devpts "$root/dev/pts"  # apt-get writes its terminal log there
trap 'umount "$root/dev/pts"; umount "$root/proc"' EXIT
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 "$@"; }

name=$(basename "$deb")
cp "$deb" "$root/tmp/$name"
in_root apt-get purge -y -q vesk-evdevkeyboard >/dev/null 2>&1 || true

say "apt-get install ./$name"
in_root apt-get update -q >/dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$name"

say "the installed files"
in_root dpkg -L vesk-evdevkeyboard

fail() {
    echo "check-in-chroot: $*" >&2
    exit 1
}

# run_in_root NAME COMMAND...: runs COMMAND in the chroot, its output in
# /tmp/check-in-chroot.NAME.out and .err (outside), shown on stdout and
# stderr; gives its status.
run_in_root() {
    local name=$1 status=0
    shift
    in_root "$@" >"/tmp/check-in-chroot.$name.out" 2>"/tmp/check-in-chroot.$name.err" || status=$?
    cat "/tmp/check-in-chroot.$name.out"
    cat "/tmp/check-in-chroot.$name.err" >&2
    return "$status"
}

say "what the package asks for"
in_root dpkg-query -W -f='Depends: ${Depends}\nRecommends: ${Recommends}\nSuggests: ${Suggests}\n' vesk-evdevkeyboard
in_root dpkg-query -W -f='${Status}\n' libx11-data | grep -q 'install ok installed' ||
    fail "libx11-data, which the package recommends, was not installed"

say "keyview --help, -V"
in_root keyview --help
[ "$(in_root keyview -V)" = "$(in_root keyview --version)" ] || fail "keyview -V is not keyview --version"

# No event devices in the chroot: keyview has to find its plugin and then say
# that there is no /dev/input (exit 1), not that no plugin answers.
say "keyview with no keyboard"
status=0
run_in_root nokeyboard keyview || status=$?
[ "$status" -eq 1 ] && ! grep -q 'no input plugin answers' /tmp/check-in-chroot.nokeyboard.err ||
    fail "keyview did not load its plugin (exit $status)"
grep -q 'there is no /dev/input here' /tmp/check-in-chroot.nokeyboard.err &&
    grep -q 'run the recorded demo: DEMO in keyview(1)' /tmp/check-in-chroot.nokeyboard.err ||
    fail "keyview did not say that there is no /dev/input, nor point to the demo"

say "vmaptool builtin /tmp/us.vmap"
in_root vmaptool builtin /tmp/us.vmap
in_root cmp /tmp/us.vmap /usr/share/vesk/keymaps/us.vmap
in_root vmaptool dump /tmp/us.vmap | head -n 3

say "vmaptool list, and the keymaps by name"
in_root vmaptool list | head -n 4
shipped=$(in_root vmaptool list | grep -c '^  ')
[ "$shipped" -gt 1 ] || fail "vmaptool list shows $shipped keymaps"
run_in_root dumpde vmaptool dump de >/dev/null || fail "vmaptool dump de failed"
grep -qxF 'vmaptool: de is /usr/share/vesk/keymaps/de.vmap' /tmp/check-in-chroot.dumpde.err ||
    fail "vmaptool dump de did not say which file de is"
run_in_root dumpdeu vmaptool dump deu && fail "vmaptool dump deu found a keymap"
grep -qF "vmaptool: deu: the nearest keymap name is de; 'vmaptool list' shows them all" \
    /tmp/check-in-chroot.dumpdeu.err || fail "vmaptool dump deu did not suggest de"

say "vmaptool from-xkb --layout de, and compare with a shipped keymap"
run_in_root fromxkb vmaptool from-xkb --layout de -o /tmp/de.vmap || fail "vmaptool from-xkb --layout de failed"
grep -q ' 0 compose records' /tmp/check-in-chroot.fromxkb.out && fail "from-xkb made dead keys that compose nothing"
run_in_root compare vmaptool compare de --layout de >/dev/null || fail "vmaptool compare de --layout de failed"
tail -n 1 /tmp/check-in-chroot.compare.out

say "the demo, with umockdev (which the package suggests)"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q umockdev >/dev/null
run_in_root demo /usr/share/vesk/demo/run-demo || fail "the demo failed"
grep -qF 'quit requested' /tmp/check-in-chroot.demo.out && grep -qF 'line: "Hello, World! VESK fête 7"' \
    /tmp/check-in-chroot.demo.out || fail "the demo did not type its line and quit"
# A keymap name that none has, typed on the demo's keyboard.
run_in_root deu env VESK_NYX_EVDEV_KEYBOARD_PARAMETERS=/dev/input/event0:keymap=deu umockdev-run \
    -d /usr/share/vesk/demo/keyboard.umockdev -i /dev/input/event0=/usr/share/vesk/demo/keyboard.ioctl \
    -e /dev/input/event0=/usr/share/vesk/demo/typing.evemu -- keyview --json >/dev/null ||
    fail "keyview with keymap=deu failed"
grep -qF "keyview: deu: the nearest keymap name is de; 'vmaptool list' shows them all" \
    /tmp/check-in-chroot.deu.err || fail "keyview did not suggest de for keymap=deu"
grep -q '"code":18,"name":"KEY_E","time":[0-9]*}$' /tmp/check-in-chroot.deu.out ||
    fail "keyview's JSON has no Linux key and time"

# Without the recommended package: from-xkb says which package it lacks.
say "vmaptool from-xkb without libx11-data"
in_root apt-get purge -y -q libx11-data >/dev/null
run_in_root nocompose vmaptool from-xkb --layout de -o /tmp/de.vmap && fail "from-xkb without Compose tables passed"
grep -qF "Debian's package libx11-data holds them (apt-get install libx11-data)" \
    /tmp/check-in-chroot.nocompose.err || fail "from-xkb did not name libx11-data"

say "apt-get purge"
in_root apt-get purge -y -q vesk-evdevkeyboard >/dev/null
if in_root test -e /usr/bin/keyview; then
    fail "/usr/bin/keyview is still there after the purge"
fi
say "the package installs, runs and goes away cleanly"

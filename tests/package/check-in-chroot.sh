#!/usr/bin/env bash
# Installs the Debian package into a minimal Debian (a debootstrap minbase
# chroot) with apt-get, as a user would, and runs the installed programs there.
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

say "keyview --help"
in_root keyview --help

# No event devices in the chroot: keyview has to find its plugin and then say
# that no keyboard is attached (exit 1), not that no plugin answers.
say "keyview with no keyboard"
status=0
in_root keyview >/tmp/check-in-chroot.out 2>&1 || status=$?
cat /tmp/check-in-chroot.out
if [ "$status" -ne 1 ] || grep -q 'no input plugin answers' /tmp/check-in-chroot.out; then
    echo "check-in-chroot: keyview did not load its plugin (exit $status)" >&2
    exit 1
fi

say "vmaptool builtin /tmp/us.vmap"
in_root vmaptool builtin /tmp/us.vmap
in_root cmp /tmp/us.vmap /usr/share/vesk/keymaps/us.vmap
in_root vmaptool dump /tmp/us.vmap | head -n 3

say "apt-get purge"
in_root apt-get purge -y -q vesk-evdevkeyboard >/dev/null
if in_root test -e /usr/bin/keyview; then
    echo "check-in-chroot: /usr/bin/keyview is still there after the purge" >&2
    exit 1
fi
say "the package installs, runs and goes away cleanly"

#!/usr/bin/env bash
# assemble-initramfs.sh <output.cpio> <kernel-dir> <init> <driver> <keyview> <plugin-dir> [<keymap.vmap>...]
# Builds the guest's root file system as an uncompressed newc archive (the
# kernel unpacks it faster than a compressed one under emulation): busybox,
# the init script, the input modules from <kernel-dir> (see prepare-kernel.sh),
# the driver, keyview and every plugin module under <plugin-dir>, each ELF file
# with its libraries and the dynamic loader, and the keymap files the cases name. Programs and libraries keep their
# absolute host paths, so run paths and the plugin directory fixed at build
# time resolve in the guest as they do here. With VESK_GUEST_VMAPTOOL and
# VESK_GUEST_CONSOLE_KEYMAPS set, vmaptool and the console keymaps of that
# folder come along, for the console-keymaps case.
set -euo pipefail

if [ $# -lt 6 ]; then
    echo "usage: assemble-initramfs.sh <output.cpio> <kernel-dir> <init> <driver> <keyview> <plugin-dir> [<keymap.vmap>...]" >&2
    exit 2
fi
output=$1 kernel_dir=$2 init=$3 driver=$4 keyview=$5 plugin_dir=$6
shift 6
keymaps=("$@")

for file in "$kernel_dir/evdev.ko" "$kernel_dir/uinput.ko" "$init" "$driver" "$keyview" ${keymaps[@]+"${keymaps[@]}"}; do
    if [ ! -f "$file" ]; then
        echo "assemble-initramfs: missing $file" >&2
        exit 1
    fi
done
busybox=$(command -v busybox || true)
if [ -z "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
    echo "assemble-initramfs: needs a statically linked busybox (package busybox-static)" >&2
    exit 1
fi

stage=$(mktemp -d "$output.stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# copy_file <host path>: the file's contents at the same path in the guest,
# debug info stripped (it is most of the size and the guest never reads it).
copy_file() {
    local target="$stage$1"
    [ -e "$target" ] && return 0
    mkdir -p "$(dirname "$target")"
    if ! objcopy --strip-debug "$1" "$target" 2>/dev/null; then
        cp -L "$1" "$target"
    fi
}

# copy_elf <host path>: the file, then every library ldd resolves for it
# (the dynamic loader appears as a bare absolute path in its output).
copy_elf() {
    copy_file "$1"
    local lib
    for lib in $(ldd "$1" 2>/dev/null | grep -o '/[^ ]*' || true); do
        copy_file "$lib"
    done
}

mkdir -p "$stage/bin" "$stage/etc" "$stage/lib/modules"
cp "$busybox" "$stage/bin/busybox"
cp "$init" "$stage/init"
chmod 755 "$stage/init"
cp "$kernel_dir/evdev.ko" "$kernel_dir/uinput.ko" "$stage/lib/modules/"

driver=$(readlink -f "$driver")
keyview=$(readlink -f "$keyview")
copy_elf "$driver"
copy_elf "$keyview"
modules=0
if [ -d "$plugin_dir" ]; then
    plugin_dir=$(readlink -f "$plugin_dir")
    while IFS= read -r module; do
        copy_elf "$module"
        modules=$((modules + 1))
    done < <(find "$plugin_dir" -name '*.so' -type f)
fi
if [ "$modules" -eq 0 ]; then
    echo "assemble-initramfs: no plugin module under $plugin_dir" >&2
    exit 1
fi

# Keymaps at their host paths: keymap=NAME finds them where the build put them.
for keymap in ${keymaps[@]+"${keymaps[@]}"}; do
    copy_file "$(readlink -f "$keymap")"
done

cat >"$stage/etc/vesk-kernel.conf" <<CONF
VESK_DRIVER=$driver
VESK_KEYVIEW=$keyview
VESK_PLUGIN_PATH=$plugin_dir
CONF
if [ -n "${VESK_GUEST_VMAPTOOL:-}" ] && [ -n "${VESK_GUEST_CONSOLE_KEYMAPS:-}" ]; then
    vmaptool=$(readlink -f "$VESK_GUEST_VMAPTOOL")
    console_keymaps=$(readlink -f "$VESK_GUEST_CONSOLE_KEYMAPS")
    copy_elf "$vmaptool"
    for keymap in "$console_keymaps"/*.bkmap; do
        copy_file "$keymap"
    done
    printf 'VESK_VMAPTOOL=%s\nVESK_CONSOLE_KEYMAPS=%s\n' "$vmaptool" "$console_keymaps" >>"$stage/etc/vesk-kernel.conf"
fi

(cd "$stage" && find . -mindepth 1 | "$busybox" cpio -o -H newc 2>/dev/null) >"$output.tmp"
mv "$output.tmp" "$output"
echo "assemble-initramfs: $(du -h "$output" | cut -f1) with $modules plugin module(s) in $output" >&2

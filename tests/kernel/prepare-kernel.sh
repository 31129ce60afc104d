#!/usr/bin/env bash
# prepare-kernel.sh <dir>
# Fetches Debian's stock amd64 kernel package into <dir> (never into the host),
# unpacks it, and leaves there what a test boot needs:
#   <dir>/vmlinux     the uncompressed ELF kernel (boots through PVH, faster than bzImage)
#   <dir>/evdev.ko    drivers/input/evdev.ko
#   <dir>/uinput.ko   drivers/input/misc/uinput.ko
#   <dir>/version     the kernel release, e.g. 6.1.0-59-amd64
# Runs again in a second or less once these exist.
set -euo pipefail

dir=${1:?usage: prepare-kernel.sh <dir>}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)

if [ -s "$dir/vmlinux" ] && [ -s "$dir/evdev.ko" ] && [ -s "$dir/uinput.ko" ] && [ -s "$dir/version" ]; then
    exit 0
fi

# The metapackage names the versioned image package it depends on.
resolve_package() {
    { apt-cache depends linux-image-amd64 2>/dev/null || true; } \
        | sed -n 's/^ *Depends: \(linux-image-[0-9][^ ]*-amd64\)$/\1/p' | head -n 1
}

# The package lists may be missing or stale on a fresh machine.
update_package_lists() {
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update -q >/dev/null
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo apt-get update -q >/dev/null
    else
        echo "prepare-kernel: run 'sudo apt-get update' first" >&2
        exit 1
    fi
}

package=$(resolve_package)
if [ -z "$package" ]; then
    echo "prepare-kernel: package lists lack linux-image-amd64; running apt-get update" >&2
    update_package_lists
    package=$(resolve_package)
fi
if [ -z "$package" ]; then
    echo "prepare-kernel: cannot resolve the kernel package behind linux-image-amd64" >&2
    exit 1
fi

download_dir="$dir/download"
mkdir -p "$download_dir"
deb=$(ls "$download_dir/${package}"_*.deb 2>/dev/null | head -n 1 || true)
if [ -z "$deb" ]; then
    # apt-get download writes into the current directory; as root it warns that
    # the sandbox user cannot reach it, which is harmless.
    if ! (cd "$download_dir" && apt-get download -q "$package" >&2); then
        echo "prepare-kernel: apt-get download failed; running apt-get update and retrying" >&2
        update_package_lists
        (cd "$download_dir" && apt-get download -q "$package" >&2)
    fi
    deb=$(ls "$download_dir/${package}"_*.deb | head -n 1)
fi

root="$dir/root"
rm -rf "$root"
mkdir -p "$root"
dpkg-deb -x "$deb" "$root"

release=${package#linux-image-}
bzimage="$root/boot/vmlinuz-$release"
moddir="$root/lib/modules/$release/kernel/drivers/input"

# Modules may be shipped compressed; the guest's insmod wants them plain.
unpack_module() {  # unpack_module <path without .ko> <target>
    if [ -f "$1.ko" ]; then cp "$1.ko" "$2"
    elif [ -f "$1.ko.xz" ]; then xz -dc "$1.ko.xz" >"$2"
    elif [ -f "$1.ko.zst" ]; then zstd -qdc "$1.ko.zst" >"$2"
    else echo "prepare-kernel: no module $1.ko in $package" >&2; exit 1
    fi
}
unpack_module "$moddir/evdev" "$dir/evdev.ko.tmp"
unpack_module "$moddir/misc/uinput" "$dir/uinput.ko.tmp"

# The bzImage carries the kernel as an xz stream; the decompressed stream is
# the ELF vmlinux. xz reports the bytes after the stream as garbage: ignore it
# and check the ELF magic instead.
offset=$(LC_ALL=C grep -obUaP '\xfd7zXZ\x00' "$bzimage" | head -n 1 | cut -d: -f1)
if [ -z "$offset" ]; then
    echo "prepare-kernel: no xz stream in $bzimage" >&2
    exit 1
fi
tail -c +"$((offset + 1))" "$bzimage" | xz -dc >"$dir/vmlinux.tmp" 2>/dev/null || true
if [ "$(head -c 4 "$dir/vmlinux.tmp" | od -An -tx1 | tr -d ' \n')" != "7f454c46" ]; then
    echo "prepare-kernel: the stream in $bzimage is not an ELF kernel" >&2
    exit 1
fi

mv "$dir/evdev.ko.tmp" "$dir/evdev.ko"
mv "$dir/uinput.ko.tmp" "$dir/uinput.ko"
mv "$dir/vmlinux.tmp" "$dir/vmlinux"
echo "$release" >"$dir/version"
# The unpacked tree and the package are 500 MB we no longer need.
rm -rf "$root" "$download_dir"
echo "prepare-kernel: $release ready in $dir" >&2

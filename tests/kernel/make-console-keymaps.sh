#!/usr/bin/env bash
# make-console-keymaps.sh <output-dir> <layout>...
# Makes the binary console keymap (busybox loadkmap's format) of each XKB
# layout: console-setup's ckbcomp writes the layout as a console keymap, kbd's
# loadkeys compiles it (Unicode symbols kept as such) into <output-dir>/<layout>.bkmap.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: make-console-keymaps.sh <output-dir> <layout>..." >&2
    exit 2
fi
out=$1
shift
mkdir -p "$out"
for layout in "$@"; do
    # Keysyms the console lacks are reported and left out; the rest is the keymap.
    ckbcomp -layout "$layout" >"$out/$layout.kmap" 2>/dev/null
    loadkeys -u -b "$out/$layout.kmap" >"$out/$layout.bkmap.tmp" 2>/dev/null
    mv "$out/$layout.bkmap.tmp" "$out/$layout.bkmap"
    rm -f "$out/$layout.kmap"
done

#!/usr/bin/env bash
# moved_tree_test.sh CMAKE BUILD_DIR WORK_DIR VERSION DEMO_DIR KEYS_EVEMU [env LD_PRELOAD=...]
# Installs BUILD_DIR under the prefix /opt/vesk, staged with DESTDIR in
# WORK_DIR, moves the staged tree to WORK_DIR/moved and checks that what is
# there runs on its own: run paths relative to each file, the framework
# library and the plugin module taken from the moved tree, both tools'
# versions, vmaptool builtin, keyview on an emulated keyboard (DEMO_DIR's
# device, typing KEYS_EVEMU), and the installed demo, which plays its own
# recording to the tree's keyview. The last arguments, when given, start
# keyview (env with the preload list a sanitizer build needs).
set -euo pipefail

cmake=$1 build=$2 work=$3 version=$4 demo=$5 keys=$6
shift 6
launcher=("$@")

fail() {
    echo "moved_tree_test: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/vesk >"$work/install.log" ||
    fail "cmake --install failed (see $work/install.log)"
mv "$work/stage/opt/vesk" "$work/moved"
rm -rf "$work/stage"
tree=$work/moved
keyview=$tree/bin/keyview
vmaptool=$tree/bin/vmaptool
module=$(find "$tree" -path '*/vesk/plugins/generic/*.so' -type f)
[ -n "$module" ] || fail "no plugin module under $tree/*/vesk/plugins/generic"
library=$(find "$tree" -name libveskframework.so.0)
[ -n "$library" ] || fail "no libveskframework.so.0 under $tree"
plugin_dir=$(dirname "$library")/vesk/plugins/generic
[ "$(dirname "$module")" = "$plugin_dir" ] || fail "module $module is not in $plugin_dir"

# Each installed program and the module: a run path relative to itself, and
# the framework library resolved inside the moved tree.
for file in "$keyview" "$vmaptool" "$module"; do
    runpath=$(readelf -d "$file" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
    [[ $runpath == '$ORIGIN'* ]] || fail "$file: run path '$runpath' is not relative to \$ORIGIN"
    resolved=$(ldd "$file" | sed -n 's/^[[:space:]]*libveskframework\.so\.0 => \([^ ]*\).*/\1/p')
    [ -n "$resolved" ] && [ "$(realpath "$resolved")" = "$(realpath "$library")" ] || fail "$file: libveskframework.so.0 resolves to '$resolved', not $library"
done

for tool in keyview vmaptool; do
    shown=$("$tree/bin/$tool" --version)
    [ "$shown" = "$tool $version" ] || fail "$tool --version gave '$shown'"
    first=$("$tree/bin/$tool" --help | sed -n 1p)
    [ "$first" = "$tool $version" ] || fail "$tool --help starts with '$first'"
done

"$vmaptool" builtin "$work/us.vmap" || fail "vmaptool builtin failed"
cmp -s "$work/us.vmap" "$tree/share/vesk/keymaps/us.vmap" || fail "vmaptool builtin differs from the installed us.vmap"
# keymap=NAME looks in the moved tree's keymap directory, found from the framework library's folder.
listed=$(env -u VESK_KEYMAP_PATH "$vmaptool" list) || fail "vmaptool list failed in the moved tree"
grep -qxF "Keymaps in $(realpath "$tree/share/vesk/keymaps"):" <<<"$listed" && grep -qx '  us  *layout us' <<<"$listed" ||
    fail "vmaptool list did not show the moved tree's us keymap: $listed"

# keyview with nothing from the environment pointing at a plugin directory.
run_keyview() {
    env -u VESK_NYX_EVDEV_KEYBOARD_PARAMETERS umockdev-run \
        -d "$demo/keyboard.umockdev" -i /dev/input/event0="$demo/keyboard.ioctl" -e /dev/input/event0="$keys" \
        -- "${launcher[@]}" "$keyview" "$@"
}

if ! VESK_PLUGIN_PATH= VESK_KEYMAP_PATH= run_keyview -plugin evdevkeyboard:/dev/input/event0:keymap=us --json \
    --exit-after 2000 >"$work/keyview.out" 2>"$work/keyview.err"; then
    cat "$work/keyview.err" >&2
    fail "keyview on the emulated keyboard failed"
fi
! grep -q "keymap" "$work/keyview.err" || fail "keymap=us was not found in the moved tree: $(cat "$work/keyview.err")"
grep -qxF '{"event":"deviceCount","type":2,"count":1}' "$work/keyview.out" ||
    fail "keyview attached no keyboard: $(cat "$work/keyview.out" "$work/keyview.err")"
for type in 6 7; do
    grep -q "^{\"event\":\"key\",\"type\":$type,\"key\":65,.*\"text\":\"a\"" "$work/keyview.out" ||
        fail "keyview did not show a (type $type): $(cat "$work/keyview.out")"
done

# The plugin directory is the moved tree's: a key no module answers to makes
# keyview name the directories it searched.
if VESK_PLUGIN_PATH= run_keyview -plugin nosuchplugin >/dev/null 2>"$work/misspelt.err"; then
    fail "keyview found a plugin for the key 'nosuchplugin'"
fi
grep -qF "$plugin_dir" "$work/misspelt.err" || fail "keyview did not search $plugin_dir: $(cat "$work/misspelt.err")"

# VESK_PLUGIN_PATH still overrides the installed plugin directory.
if VESK_PLUGIN_PATH="$work/empty" run_keyview -plugin evdevkeyboard:/dev/input/event0 --exit-after 500 \
    >/dev/null 2>"$work/override.err"; then
    fail "keyview found the plugin with VESK_PLUGIN_PATH=$work/empty"
fi
grep -qF "$work/empty/generic" "$work/override.err" || fail "VESK_PLUGIN_PATH was not searched: $(cat "$work/override.err")"
# The demo of the moved tree runs that tree's keyview on its own recording.
demo_dir=$tree/share/vesk/demo
for file in keyboard.umockdev keyboard.ioctl typing.evemu; do
    [ -f "$demo_dir/$file" ] || fail "the demo's $file is not installed in $demo_dir"
done
[ -x "$demo_dir/run-demo" ] || fail "$demo_dir/run-demo is not installed as a program"
# (A sanitizer build's keyview needs its runtime preloaded first, which
# umockdev-run, run by run-demo, does not do.)
if ! ldd "$keyview" | grep -q 'libasan'; then
    if ! PATH=/usr/bin:/bin VESK_PLUGIN_PATH= VESK_KEYMAP_PATH= "$demo_dir/run-demo" --json \
        >"$work/demo.out" 2>"$work/demo.err"; then
        fail "the installed demo failed: $(cat "$work/demo.err")"
    fi
    grep -qF '"text":"ê"' "$work/demo.out" && grep -qxF '{"event":"quit"}' "$work/demo.out" ||
        fail "the installed demo did not compose ê and quit: $(cat "$work/demo.out" "$work/demo.err")"
fi
echo "moved_tree_test: the tree moved to $tree runs"

#!/usr/bin/env bash
# planted_build_tree_test.sh CMAKE BUILD_DIR WORK_DIR PLANTED_MODULE
# Installs BUILD_DIR under /opt/vesk, staged with DESTDIR in WORK_DIR, and
# shows that the installed framework library holds no path of the build tree
# and uses nothing that is made where the build tree was: in a mount namespace
# of its own, BUILD_DIR is replaced by a tree whose framework folder is a link
# to the installed library's folder, with PLANTED_MODULE in plugins/generic
# (it leaves a mark when it is loaded) and a keymap in keymaps/. The installed
# keyview and vmaptool then run, with nothing in the environment pointing them
# anywhere. Exits 77 (skipped) where no mount namespace can be had.
set -euo pipefail

cmake=$1 build=$2 work=$3 planted_module=$4

fail() {
    echo "planted_build_tree_test: $*" >&2
    exit 1
}

build=$(realpath "$build")
rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/stage" "$cmake" --install "$build" --prefix /opt/vesk >"$work/install.log" ||
    fail "cmake --install failed (see $work/install.log)"
library=$(find "$work/stage" -name libveskframework.so.0)
[ -n "$library" ] || fail "no libveskframework.so.0 under $work/stage"

if strings -a "$library" | grep -F "$build" >"$work/strings.out"; then
    fail "the installed library names the build tree: $(head -5 "$work/strings.out")"
fi

# The namespace hides BUILD_DIR, and WORK_DIR with it: the installed tree is
# reached through a folder outside it.
outside=$(mktemp -d)
trap 'rm -rf "$outside"' EXIT
mkdir "$outside/work"
cp "$planted_module" "$work/planted.so"
cp "$work/stage/opt/vesk/share/vesk/keymaps/us.vmap" "$work/planted.vmap"
namespace=()
for candidate in "unshare --mount --propagation private" "unshare --map-root-user --mount --propagation private"; do
    if $candidate true 2>/dev/null; then
        read -r -a namespace <<<"$candidate"
        break
    fi
done
if [ ${#namespace[@]} -eq 0 ]; then
    echo "planted_build_tree_test: skipped: no mount namespace to be had here"
    exit 77
fi

"${namespace[@]}" bash -euo pipefail -s "$build" "$work" "$outside" <<'INSIDE'
build=$1 work=$2 outside=$3
mount --bind "$work" "$outside/work"
mount -t tmpfs planted "$build"
tree=$outside/work/stage/opt/vesk
library_folder=$(dirname "$(find "$tree" -name libveskframework.so.0)")
mkdir -p "$build/plugins/generic" "$build/keymaps"
ln -s "$library_folder" "$build/framework"
cp "$outside/work/planted.so" "$build/plugins/generic/planted.so"
cp "$outside/work/planted.vmap" "$build/keymaps/planted.vmap"
export VESK_PLANTED_MARK=$outside/work/mark
env -u VESK_PLUGIN_PATH -u VESK_NYX_EVDEV_KEYBOARD_PARAMETERS "$tree/bin/keyview" -plugin nosuchplugin \
    >/dev/null 2>"$outside/work/keyview.err" || true
env -u VESK_KEYMAP_PATH "$tree/bin/vmaptool" list >"$outside/work/list.out" 2>&1 || true
INSIDE

[ ! -e "$work/mark" ] || fail "the installed keyview loaded the module planted in $build/plugins/generic"
! grep -qF "$build" "$work/keyview.err" ||
    fail "the installed keyview searched the planted build tree: $(cat "$work/keyview.err")"
grep -q "/opt/vesk/lib/vesk/plugins/generic" "$work/keyview.err" ||
    fail "keyview did not search the installed plugin folder: $(cat "$work/keyview.err")"
! grep -qF "$build" "$work/list.out" && ! grep -q "planted" "$work/list.out" ||
    fail "vmaptool list showed the planted keymap folder: $(cat "$work/list.out")"
grep -q "/opt/vesk/share/vesk/keymaps:" "$work/list.out" ||
    fail "vmaptool list did not show the installed keymaps: $(cat "$work/list.out")"
echo "planted_build_tree_test: nothing planted in $build was used"

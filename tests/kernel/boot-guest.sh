#!/usr/bin/env bash
# boot-guest.sh <kernel-dir> <initramfs> <work-dir> <timeout-seconds> <case>...
# Boots the kernel of prepare-kernel.sh with the archive of
# assemble-initramfs.sh under qemu (TCG), runs the named cases in the guest and
# exits with the guest driver's status. A watchdog ends a boot that hangs.
set -euo pipefail

if [ $# -lt 5 ]; then
    echo "usage: boot-guest.sh <kernel-dir> <initramfs> <work-dir> <timeout-seconds> <case>..." >&2
    exit 2
fi
kernel_dir=$1 initramfs=$2 work=$3 limit=$4
shift 4
cases=$(IFS=,; echo "$*")

mkdir -p "$work"
raw="$work/console.raw"
log="$work/console.log"
rm -f "$raw" "$log"

started=$(date +%s%N)
set +e
# KVM stalls the guest on these machines; TCG is reliable.
timeout -k 5 "$limit" qemu-system-x86_64 -accel tcg -machine pc -cpu max -m 256M -smp 1 \
    -display none -monitor none -serial "file:$raw" -no-reboot \
    -kernel "$kernel_dir/vmlinux" -initrd "$initramfs" \
    -append "console=ttyS0 quiet panic=-1 vesk.cases=$cases" </dev/null
qemu_status=$?
set -e
elapsed_ms=$(( ($(date +%s%N) - started) / 1000000 ))

# SeaBIOS paints the serial line with terminal escapes; the kernel ends lines with \r.
if [ -f "$raw" ]; then
    sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\x1b[c()][0-9A-Za-z]\?//g' "$raw" | tr -d '\r' >"$log"
else
    : >"$log"
fi
cat "$log"

if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
    echo "boot-guest: watchdog: no power-off within ${limit}s" >&2
    exit 1
fi
result=$(sed -n 's/^VESK-KERNEL-RESULT \([0-9]*\)$/\1/p' "$log" | tail -n 1)
if [ -z "$result" ]; then
    echo "boot-guest: the guest reported no result (qemu exit status $qemu_status)" >&2
    exit 1
fi
echo "boot-guest: cases [$cases] finished with status $result after ${elapsed_ms} ms" >&2
exit "$result"

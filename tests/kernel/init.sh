#!/bin/busybox sh
# PID 1 of the test guest. Mounts what the driver needs, loads the input
# modules, runs the driver with the cases named on the kernel command line
# ("vesk.cases=a,b,c"), reports the driver's exit status on the console and
# powers the machine off. The host reads the status line.
/bin/busybox mkdir -p /proc /sys /dev /tmp
/bin/busybox mount -t devtmpfs devtmpfs /dev
# The archive carries no device nodes, so the kernel found no console to hand us.
exec 0</dev/console 1>/dev/console 2>&1
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys

. /etc/vesk-kernel.conf
export VESK_PLUGIN_PATH
# For the console-keymaps case, when the archive has them.
export VESK_VMAPTOOL VESK_CONSOLE_KEYMAPS

status=1
if insmod /lib/modules/evdev.ko && insmod /lib/modules/uinput.ko; then
    cases=$(tr ' ' '\n' </proc/cmdline | sed -n 's/^vesk\.cases=//p' | tr ',' ' ')
    # shellcheck disable=SC2086 # one argument per case
    "$VESK_DRIVER" --keyview "$VESK_KEYVIEW" $cases
    status=$?
else
    echo "init: cannot load the input modules"
fi
echo "VESK-KERNEL-RESULT $status"
sync
poweroff -f

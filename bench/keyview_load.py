#!/usr/bin/env python3
# keyview's CPU per key record on a stream from an emulated event device (a
# measuring script, not a Google Benchmark program: keyview is a process of its own).
#
#   bench/keyview_load.py BUILD_DIR [--json] [--keys N]
#
# for instance, after `cmake --build --preset release`:
#
#   bench/keyview_load.py build/release --json
#
# Needs libumockdev and its preload library (Debian packages libumockdev0 and
# umockdev, which ./dev installs). The script makes a umockdev testbed in its
# own process with the demo keyboard of tools/demo as /dev/input/event0
# (keyboard.umockdev, its queries answered by keyboard.ioctl), and runs keyview
# on it under the preload library (-plugin evdevkeyboard:/dev/input/event0).
# The node is a pty underneath: the script writes N key records (a million
# unless --keys says otherwise) into the other side, each as a packet EV_MSC,
# EV_KEY, EV_SYN (typing lines of 60 letters, every 7th a capital with Shift,
# then Enter), reads keyview's standard output until every key line has
# arrived, ends keyview with SIGTERM and reports its user+system CPU time
# (wait4) per key record and the numbers of write and read calls it made (from
# /proc/PID/io, just before the end; strace would slow it).
#
# It fails (exit status 1, with a message) when keyview does not start watching
# the device, when no key line arrives, or when fewer key lines arrive than key
# records were written.
#
# Every read keyview makes passes through the preload library, which first asks
# the testbed over a socket whether it answers that read itself: the round trip
# lands in keyview's system time. Compare figures of this script with each
# other; the user time is nearly all keyview's own work.
#
# umockdev-run could replay the records from an evemu file, but it writes them
# one at a time, a few thousand a second: keyview would wake for every record,
# and the figure would be the cost of a wake-up rather than of a record.
import ctypes
import os
import select
import signal
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEMO = os.path.join(os.path.dirname(HERE), 'tools', 'demo')
NODE = '/dev/input/event0'
# How long keyview may stay silent before the run counts as failed.
STALL_SECONDS = 10


def fail(message, stderr_file=None):
    print('keyview_load: ' + message, file=sys.stderr)
    if stderr_file is not None:
        stderr_file.seek(0)
        lines = stderr_file.read().decode(errors='replace').splitlines()
        if lines:
            print('keyview_load: keyview said on stderr (last lines):', file=sys.stderr)
            for l in lines[-10:]:
                print('  ' + l, file=sys.stderr)
    sys.exit(1)


class GError(ctypes.Structure):
    _fields_ = [('domain', ctypes.c_uint32), ('code', ctypes.c_int), ('message', ctypes.c_char_p)]


class Testbed:
    """A umockdev testbed with one emulated device, through libumockdev's C interface."""

    def __init__(self, description, ioctls, node):
        try:
            self.lib = ctypes.CDLL('libumockdev.so.0')
            self.gobject = ctypes.CDLL('libgobject-2.0.so.0')
            self.glib = ctypes.CDLL('libglib-2.0.so.0')
        except OSError as error:
            fail(f'libumockdev is missing ({error}); Debian has it in libumockdev0')
        error_p = ctypes.POINTER(ctypes.POINTER(GError))
        lib = self.lib
        lib.umockdev_testbed_new.restype = ctypes.c_void_p
        lib.umockdev_testbed_get_root_dir.restype = ctypes.c_void_p
        lib.umockdev_testbed_get_root_dir.argtypes = [ctypes.c_void_p]
        lib.umockdev_testbed_add_from_file.argtypes = [ctypes.c_void_p, ctypes.c_char_p, error_p]
        lib.umockdev_testbed_load_ioctl.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p, error_p]
        lib.umockdev_testbed_get_dev_fd.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
        self.gobject.g_object_unref.argtypes = [ctypes.c_void_p]
        self.glib.g_free.argtypes = [ctypes.c_void_p]

        self.testbed = lib.umockdev_testbed_new()
        self._check(lib.umockdev_testbed_add_from_file, description.encode())
        self._check(lib.umockdev_testbed_load_ioctl, node.encode(), ioctls.encode())
        self.master = lib.umockdev_testbed_get_dev_fd(self.testbed, node.encode())
        if self.master < 0:
            fail(f'umockdev made no node {node}')
        root = lib.umockdev_testbed_get_root_dir(self.testbed)
        self.root = ctypes.string_at(root).decode()
        self.glib.g_free(root)

    def _check(self, call, *args):
        error = ctypes.POINTER(GError)()
        if not call(self.testbed, *args, ctypes.byref(error)):
            self.close()
            fail(f'{call.__name__}: ' + (error.contents.message.decode() if error else 'failed'))

    def environment(self, env):
        """env for a program that sees the testbed's devices."""
        preload = ' '.join(p for p in ('libumockdev-preload.so.0', env.get('LD_PRELOAD')) if p)
        return dict(env, LD_PRELOAD=preload, UMOCKDEV_DIR=self.root)

    def close(self):
        self.gobject.g_object_unref(self.testbed)


build = sys.argv[1] if len(sys.argv) > 1 and not sys.argv[1].startswith('--') else None
if build is None:
    fail('usage: keyview_load.py BUILD_DIR [--json] [--keys N]')
json = '--json' in sys.argv
keys = 1_000_000
if '--keys' in sys.argv:
    keys = int(sys.argv[sys.argv.index('--keys') + 1])
keyview = os.path.join(build, 'tools', 'keyview', 'keyview')
if not os.access(keyview, os.X_OK):
    fail(f'{keyview} is not built (cmake --build {build} --target keyview)')

KEY_ENTER, KEY_LEFTSHIFT = 28, 42
# KEY_Q to KEY_P, KEY_A to KEY_L, KEY_Z to KEY_M.
letters = list(range(16, 26)) + list(range(30, 39)) + list(range(44, 51))


def packet(code, value):
    return (struct.pack('llHHi', 0, 0, 4, 4, 0x70000 + code) +
            struct.pack('llHHi', 0, 0, 1, code, value) +
            struct.pack('llHHi', 0, 0, 0, 0, 0))


# One line of typing, repeated: the key records it holds and the key events
# (lines) keyview writes for them.
line = b''
records = 0
for i in range(60):
    code = letters[i % len(letters)]
    if i % 7 == 0:
        line += packet(KEY_LEFTSHIFT, 1); records += 1
    line += packet(code, 1) + packet(code, 0); records += 2
    if i % 7 == 0:
        line += packet(KEY_LEFTSHIFT, 0); records += 1
line += packet(KEY_ENTER, 1) + packet(KEY_ENTER, 0); records += 2
repeats = max(1, keys // records)
total_keys = repeats * records

testbed = Testbed(os.path.join(DEMO, 'keyboard.umockdev'), os.path.join(DEMO, 'keyboard.ioctl'), NODE)
master = testbed.master
os.set_blocking(master, False)
env = dict(os.environ, VESK_PLUGIN_PATH=os.path.join(build, 'plugins'))
env.pop('VESK_NYX_EVDEV_KEYBOARD_PARAMETERS', None)
args = [keyview, '-plugin', 'evdevkeyboard:' + NODE]
if json:
    args.append('--json')
errors = tempfile.TemporaryFile()
child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=errors, env=testbed.environment(env))
out = child.stdout.fileno()
os.set_blocking(out, False)

# keyview's lines: key lines are the ones that begin with press/release (human)
# or carry "event":"key" (json); every key event gives exactly one.
marker = b'{"event":"key"' if json else None
seen = 0
tail = b''
shown = b''  # what keyview wrote before the typing began


def count(chunk):
    global seen, tail
    data = tail + chunk
    lines = data.split(b'\n')
    tail = lines.pop()
    for l in lines:
        if json:
            if l.startswith(marker):
                seen += 1
        elif l.startswith(b'press') or l.startswith(b'release'):
            seen += 1


def stop():
    if child.poll() is None:
        os.kill(child.pid, signal.SIGTERM)
    child.stdout.close()
    child.wait()
    testbed.close()


# Wait for keyview to be watching the device before typing: it tells the
# number of keyboards (human: "keyboards attached", json: "deviceCount").
deadline = time.time() + STALL_SECONDS
while b'attached' not in shown and b'deviceCount' not in shown:
    r, _, _ = select.select([out], [], [], 0.2)
    chunk = os.read(out, 1 << 16) if r else b''
    if r and not chunk:
        stop()
        fail(f'keyview ended before it watched {NODE} (exit status {child.returncode})', errors)
    shown += chunk
    if time.time() > deadline:
        stop()
        fail(f'keyview did not start watching {NODE} within {STALL_SECONDS} s', errors)
count(shown)

stream = line * repeats
written = 0
t0 = time.time()
problem = None
while seen < total_keys:
    wlist = [master] if written < len(stream) else []
    r, w, _ = select.select([out, master], wlist, [], STALL_SECONDS)
    if not r and not w:
        problem = (f'{seen} key lines for the {written // len(packet(0, 0))} key records written so far '
                   f'(of {total_keys}), then nothing for {STALL_SECONDS} s')
        break
    if master in w:
        try:
            written += os.write(master, stream[written:written + (1 << 16)])
        except BlockingIOError:
            pass
    if master in r:
        try:
            os.read(master, 1 << 16)  # LED records written back
        except (BlockingIOError, OSError):
            pass
    if out in r:
        chunk = os.read(out, 1 << 20)
        if not chunk:
            problem = f'keyview ended after {seen} key lines for {total_keys} key records'
            break
        count(chunk)
elapsed = time.time() - t0
io = {}
if problem is None:
    io = dict(l.split(': ') for l in open(f'/proc/{child.pid}/io').read().split('\n') if l)
os.kill(child.pid, signal.SIGTERM)
child.stdout.close()
_, status, usage = os.wait4(child.pid, 0)
child.returncode = os.waitstatus_to_exitcode(status)
testbed.close()
if problem is not None:
    fail(problem + ('' if seen else ': no key line arrived'), errors)
cpu = usage.ru_utime + usage.ru_stime
print(f"{'json' if json else 'human'}: {total_keys} key records, {seen} key lines, "
      f"{elapsed:.2f} s wall, CPU {cpu:.2f} s (user {usage.ru_utime:.2f}, sys {usage.ru_stime:.2f}): "
      f"{cpu / total_keys * 1e6:.2f} us per key record; {io['syscw']} write calls, {io['syscr']} read calls")

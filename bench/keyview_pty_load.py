#!/usr/bin/env python3
# keyview's CPU per key record on a pty stream (a measuring script, not a
# Google Benchmark program: keyview is a process of its own).
#
#   bench/keyview_pty_load.py BUILD_DIR [--json] [--keys N]
#
# Opens a pty in raw mode and runs keyview on its slave (-plugin
# evdevkeyboard:/dev/pts/N; the handler's LED queries fail on a pty and say
# so on stderr, which is discarded). Writes N key records into the master,
# each as a packet EV_MSC, EV_KEY, EV_SYN (typing lines of 60 letters,
# every 7th a capital with Shift, then Enter), reads keyview's standard
# output until every key line has arrived, ends keyview with SIGTERM and
# reports the child's user+system CPU time (wait4) per key record and the
# numbers of write and read calls it made (from /proc/PID/io, just before
# the end; strace would slow it).
import os, pty, signal, struct, subprocess, sys, time, tty, select

build = sys.argv[1]
json = '--json' in sys.argv
keys = 1_000_000
if '--keys' in sys.argv:
    keys = int(sys.argv[sys.argv.index('--keys') + 1])

KEY_ENTER, KEY_LEFTSHIFT = 28, 42
letters = [16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50]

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
repeats = keys // records
total_keys = repeats * records

master, slave = pty.openpty()
tty.setraw(slave)
tty.setraw(master)
slave_name = os.ttyname(slave)
env = dict(os.environ, VESK_PLUGIN_PATH=os.path.join(build, 'plugins'))
env.pop('VESK_NYX_EVDEV_KEYBOARD_PARAMETERS', None)
args = [os.path.join(build, 'tools/keyview/keyview'), '-plugin', 'evdevkeyboard:' + slave_name]
if json:
    args.append('--json')
child = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
os.close(slave)
out = child.stdout.fileno()
os.set_blocking(out, False)
os.set_blocking(master, False)

# keyview's lines: key lines are the ones that begin with press/release (human)
# or carry "event":"key" (json); every key event gives exactly one.
marker = b'{"event":"key"' if json else None
seen = 0
tail = b''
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

# Wait for keyview to be watching before typing (its first lines).
deadline = time.time() + 10
started = False
while time.time() < deadline and not started:
    r, _, _ = select.select([out], [], [], 0.2)
    if r:
        chunk = os.read(out, 1 << 16)
        started = b'attached' in chunk or b'deviceCount' in chunk
stream = line * repeats
written = 0
t0 = time.time()
while seen < total_keys:
    wlist = [master] if written < len(stream) else []
    r, w, _ = select.select([out, master], wlist, [], 10)
    if not r and not w:
        print('keyview stopped answering at', seen, 'of', total_keys, file=sys.stderr)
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
            break
        count(chunk)
elapsed = time.time() - t0
io = dict(l.split(': ') for l in open(f'/proc/{child.pid}/io').read().split('\n') if l)
os.kill(child.pid, signal.SIGTERM)
child.stdout.close()
_, status, usage = os.wait4(child.pid, 0)
cpu = usage.ru_utime + usage.ru_stime
print(f"{'json' if json else 'human'}: {total_keys} key records, {seen} key lines, "
      f"{elapsed:.2f} s wall, CPU {cpu:.2f} s (user {usage.ru_utime:.2f}, sys {usage.ru_stime:.2f}): "
      f"{cpu / total_keys * 1e6:.2f} us per key record; {io['syscw']} write calls, {io['syscr']} read calls")

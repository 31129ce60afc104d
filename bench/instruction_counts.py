#!/usr/bin/env python3
# Exact instruction counts per key event for the translation and pipeline
# benchmarks, and per installation for the keymap installs, from callgrind
# (a measuring script beside the Google Benchmark programs, whose times move
# with the machine's load; these figures repeat).
#
#   bench/instruction_counts.py BUILD_DIR [--markdown]
#
# Each benchmark runs under callgrind, counting only inside the function
# that makes one pass (--toggle-collect), twice: a short run and a longer
# one. A figure is the difference of the two counts divided by the
# difference of the key events in them (the calls of the function that takes
# one key record), so the warm-up pass, in which the framework's queue grows
# to its steady size, drops out. Beside the whole pass, the parts named are
# counted inclusively (the function's own instructions, inlined code
# included, and those of everything it calls).
import os, re, subprocess, sys, tempfile

build = sys.argv[1]
markdown = '--markdown' in sys.argv

TRANSLATE = 'VKeyTranslator::translateKey(unsigned short, bool, bool)'
XKB = 'xkb_state_key_get_one_sym'

# The parts of a pass shown on their own, counted inclusively: (what the
# output calls it, the function).
TRANSLATION = ('translateKey with delivery into the framework queue', TRANSLATE)
FLUSH = ("the queue's flush to the receivers", 'VFrameworkQueue::flush()')
# Per benchmark: its name, its program, the function that makes one pass
# (a callgrind pattern), the function called once per key event (the
# divisor), and the parts shown.
BENCHMARKS = [
    ('translate/vesk', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('translate/vesk_crowded', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('translate/vesk_groups', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('translate/vesk_groups_second', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('translate/xkbcommon', 'bench_translate', '*translatePassXkb*', XKB, []),
    ('translate/vesk_de', 'bench_keymap', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('translate/xkbcommon_de', 'bench_keymap', '*translatePassXkb*', XKB, []),
    ('pipeline/handler', 'bench_pipeline', '*handlerPass*', TRANSLATE, [TRANSLATION, FLUSH]),
    ('pipeline/peer_xkbcommon', 'bench_pipeline', '*epollPass*', XKB, []),
]

# The keymap installs of bench_keymap, counted the same way per installation
# (the function that makes one is the divisor), with their parts: the name
# looked up and the file read (readKeymap: the search opens the file it finds),
# of it the reading of the open file, and the tables indexed; then the calls
# that read the file, of the framework (VFile) and of the system (read). The
# reader alone (read/*) is counted per reading, toggled on its outer function
# alone (a toggle on a function it calls would turn the count off).
INSTALL = ('(anonymous namespace)::installKeymapVesk(VKeyTranslator&, std::optional<VKeymapFileContents>&, '
           'VString const&)')
READER = 'readKeymapFile(VString const&)'
INSTALL_PARTS = [
    ('the name looked up and the file read (readKeymap)', 'readKeymap(VString const&)'),
    ('of it the open file read (readKeymapFile)', 'readKeymapFile(VFile&, VString const&)'),
    ('the tables installed and indexed (setTables)', 'VKeyTranslator::setTables(VKeymapFileContents const&)'),
]
INSTALL_CALLS = [('calls of VFile::read', 'VFile::read(char*, long)'),
                 ('calls of VFile::readFully', 'VFile::readFully(char*, long)'), ('calls of read()', 'read')]
INSTALLS = [
    ('install/vesk', 'bench_keymap', '*installKeymapVesk*', INSTALL, INSTALL_PARTS, INSTALL_CALLS,
     'the whole installation'),
    ('install/vesk_groups', 'bench_keymap', '*installKeymapVesk*', INSTALL, INSTALL_PARTS, INSTALL_CALLS,
     'the whole installation'),
    ('read/vesk', 'bench_keymap', READER, READER, [], INSTALL_CALLS, 'the whole reading'),
    ('read/vesk_groups', 'bench_keymap', READER, READER, [], INSTALL_CALLS, 'the whole reading'),
]

def read_profile(path):
    """The calls and the inclusive instruction counts of each function in a
    callgrind profile: what its own lines cost, inlined code of other files
    included, plus what its calls cost."""
    names = {}
    calls = {}
    inclusive = {}
    function = callee = None
    with open(path) as f:
        for line in f:
            m = re.match(r'(c?fn)=\((\d+)\)(?: (.*))?', line)
            if m:
                if m.group(3):
                    names[m.group(2)] = m.group(3).strip()
                if m.group(1) == 'fn':
                    function = names.get(m.group(2))
                else:
                    callee = names.get(m.group(2))
                continue
            if line.startswith('calls='):
                calls[callee] = calls.get(callee, 0) + int(line.split()[0][len('calls='):])
                continue
            if function and re.match(r'[-+*0-9]', line):
                fields = line.split()
                if len(fields) >= 2:
                    inclusive[function] = inclusive.get(function, 0) + int(fields[1])
    return calls, inclusive


def measure(program, benchmark, toggle, min_time):
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, 'callgrind.out')
        run = subprocess.run(
            ['valgrind', '--tool=callgrind', '--callgrind-out-file=' + profile, '--toggle-collect=' + toggle,
             os.path.join(build, 'bench', program), '--benchmark_filter=^' + re.escape(benchmark) + '$',
             '--benchmark_min_time=' + str(min_time)],
            capture_output=True, text=True)
        collected = re.search(r'Collected : (\d+)', run.stderr)
        if run.returncode != 0 or not collected:
            sys.exit(f'{program} {benchmark}: callgrind failed:\n{run.stderr[-2000:]}')
        calls, inclusive = read_profile(profile)
        return int(collected.group(1)), calls, inclusive


def per_call(benchmark, program, toggle, per, parts, counted_calls=(), whole='the whole pass'):
    """The rows of one benchmark: instructions per call of per for the whole
    pass and each part, then the calls of each counted function per call of per."""
    short_total, short_calls, short_inclusive = measure(program, benchmark, toggle, 0.01)
    # Under callgrind a pass is some fifty times slower: the longer run asks
    # for more time until it runs more passes.
    min_time = 0.05
    while True:
        long_total, long_calls, long_inclusive = measure(program, benchmark, toggle, min_time)
        events = long_calls.get(per, 0) - short_calls.get(per, 0)
        if events > 0:
            break
        if min_time > 10:
            sys.exit(f'{benchmark}: the longer run made no more calls of {per}')
        min_time *= 4
    rows = [(benchmark, whole, (long_total - short_total) / events)]
    for what, function in parts:
        rows.append((benchmark, what,
                     (long_inclusive.get(function, 0) - short_inclusive.get(function, 0)) / events))
    for what, function in counted_calls:
        rows.append((benchmark, what, (long_calls.get(function, 0) - short_calls.get(function, 0)) / events))
    return rows


rows = [row for measured in BENCHMARKS for row in per_call(*measured)]
install_rows = [row for measured in INSTALLS for row in per_call(*measured)]


def show(rows, figure_name):
    if markdown:
        print(f'| benchmark | counted | {figure_name} |')
        print('|---|---|---|')
        for benchmark, what, figure in rows:
            print(f'| `{benchmark}` | {what} | {figure:,.1f} |')
    else:
        for benchmark, what, figure in rows:
            print(f'{benchmark:24} {figure:9.1f}  {what}')


show(rows, 'instructions per key event')
print()
show(install_rows, 'instructions (or the calls named) per installation or reading')

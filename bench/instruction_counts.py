#!/usr/bin/env python3
# Exact instruction counts for the benchmarks, from callgrind (a measuring
# script beside the Google Benchmark programs, whose times move with the
# machine's load; these figures repeat), and with --times the times of the
# same benchmarks, measured in one run each, beside them.
#
#   bench/instruction_counts.py BUILD_DIR [--markdown] [--times [REPETITIONS]] [--update FILE]
#
# Each counted benchmark runs under callgrind, counting only inside the
# function that makes one pass (--toggle-collect), twice: a short run and a
# longer one. A figure is the difference of the two counts divided by the
# difference of the units in them (calls of a function called once per key
# event, or per installation), so the warm-up pass, in which the framework's
# queue grows to its steady size, drops out. Beside the whole pass, the parts
# named are counted inclusively (the function's own instructions, inlined
# code included, and those of everything it calls).
#
# --times runs each program once with its benchmarks repeated (15 times by
# default) in random order, pinned to one core (bench_latency pins its own
# threads), and takes the medians. --markdown prints the tables that
# doc/benchmarks.md shows; --update FILE puts them (and --times with them)
# between the lines "<!-- figures: begin -->" and "<!-- figures: end -->" of
# FILE, replacing what was there.
import argparse, json, os, re, subprocess, sys, tempfile

parser = argparse.ArgumentParser(description='Instruction counts (and times) of the benchmarks.')
parser.add_argument('build')
parser.add_argument('--markdown', action='store_true', help='print the tables as Markdown')
parser.add_argument('--times', nargs='?', type=int, const=15, default=0, metavar='REPETITIONS',
                    help='measure the times too, with this many repetitions (15)')
parser.add_argument('--update', metavar='FILE', help="rewrite FILE's marked block with the tables")
options = parser.parse_args()
build = options.build

TRANSLATE = 'VKeyTranslator::translateKey(unsigned short, bool, bool)'
XKB = 'xkb_state_key_get_one_sym'

# The parts of a pass shown on their own, counted inclusively: (what the
# output calls it, the function).
TRANSLATION = ('translateKey with delivery into the framework queue', TRANSLATE)
FLUSH = ("the queue's flush to the receivers", 'VFrameworkQueue::flushWaiting()')
# The keymap installs of bench_keymap, per installation (the function that
# makes one is the divisor), with their parts: the name looked up and the file
# read (readKeymap: the search opens the file it finds), of it the reading of
# the open file, and the tables indexed; then the calls that read the file, of
# the framework (VFile) and of the system (read). The reader alone (read/*) is
# counted per reading, toggled on its outer function alone (a toggle on a
# function it calls would turn the count off).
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
# Per benchmark: its name, its program, the function that makes one pass (a
# callgrind pattern), the function called once per unit (the divisor), the
# parts shown, the unit, and (optionally) functions whose calls per unit are shown.
BENCHMARKS = [
    ('translate/vesk', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH], 'key event'),
    ('translate/vesk_crowded', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH],
     'key event'),
    ('translate/vesk_groups', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH],
     'key event'),
    ('translate/vesk_groups_second', 'bench_translate', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH],
     'key event'),
    ('translate/xkbcommon', 'bench_translate', '*translatePassXkb*', XKB, [], 'key event'),
    ('translate/vesk_de', 'bench_keymap', '*translatePassVesk*', TRANSLATE, [TRANSLATION, FLUSH], 'key event'),
    ('translate/xkbcommon_de', 'bench_keymap', '*translatePassXkb*', XKB, [], 'key event'),
    ('install/vesk', 'bench_keymap', '*installKeymapVesk*', INSTALL, INSTALL_PARTS, 'installation', INSTALL_CALLS),
    ('install/vesk_groups', 'bench_keymap', '*installKeymapVesk*', INSTALL, INSTALL_PARTS, 'installation',
     INSTALL_CALLS),
    ('read/vesk', 'bench_keymap', READER, READER, [], 'reading', INSTALL_CALLS),
    ('read/vesk_groups', 'bench_keymap', READER, READER, [], 'reading', INSTALL_CALLS),
    ('install/xkbcommon', 'bench_keymap', '*installKeymapXkb*', 'xkb_keymap_new_from_names', [], 'installation'),
    ('install/xkbcommon_compose', 'bench_keymap', '*installKeymapXkb*', 'xkb_keymap_new_from_names', [],
     'installation'),
    ('pipeline/handler', 'bench_pipeline', '*handlerPass*', TRANSLATE, [TRANSLATION, FLUSH], 'key event'),
    ('pipeline/peer_xkbcommon', 'bench_pipeline', '*epollPass*', XKB, [], 'key event'),
    # One dispatch per key event: counted in the dispatch alone; the floor's
    # divisor is its one wait per key event.
    ('pipeline/isolated', 'bench_pipeline', '*isolatedDispatch*', TRANSLATE, [TRANSLATION, FLUSH], 'key event'),
    ('pipeline/isolated_floor_epoll', 'bench_pipeline', '*isolatedEpollDispatch*', 'epoll_wait', [], 'key event'),
    ('pipeline/isolated_xkbcommon', 'bench_pipeline', '*isolatedEpollDispatch*', XKB, [], 'key event'),
]
PROGRAMS = ['bench_translate', 'bench_keymap', 'bench_pipeline', 'bench_latency']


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


def count_instructions():
    """{benchmark: [(what, instructions per unit)]}, the whole pass first."""
    counts = {}
    for benchmark, program, toggle, per, parts, _, *counted in BENCHMARKS:
        short_total, short_calls, short_inclusive = measure(program, benchmark, toggle, 0.01)
        # Under callgrind a pass is some fifty times slower: the longer run
        # asks for more time until it runs more passes.
        min_time = 0.05
        while True:
            long_total, long_calls, long_inclusive = measure(program, benchmark, toggle, min_time)
            units = long_calls.get(per, 0) - short_calls.get(per, 0)
            if units > 0:
                break
            if min_time > 10:
                sys.exit(f'{benchmark}: the longer run made no more calls of {per}')
            min_time *= 4
        rows = [('the whole pass', (long_total - short_total) / units)]
        for what, function in parts:
            rows.append((what, (long_inclusive.get(function, 0) - short_inclusive.get(function, 0)) / units))
        for what, function in (counted[0] if counted else []):
            rows.append((what, (long_calls.get(function, 0) - short_calls.get(function, 0)) / units))
        counts[benchmark] = rows
    return counts


def first_core():
    return min(os.sched_getaffinity(0))


def measure_times(repetitions):
    """{benchmark: {counter: median}} from one run of each program."""
    medians = {}
    for program in PROGRAMS:
        pin = program != 'bench_latency'
        run = subprocess.run(
            [os.path.join(build, 'bench', program), '--benchmark_repetitions=' + str(repetitions),
             '--benchmark_enable_random_interleaving=true', '--benchmark_report_aggregates_only=true',
             '--benchmark_format=json'],
            capture_output=True, text=True,
            preexec_fn=(lambda: os.sched_setaffinity(0, {first_core()})) if pin else None)
        if run.returncode != 0:
            sys.exit(f'{program} failed:\n{run.stderr[-2000:]}')
        for entry in json.loads(run.stdout)['benchmarks']:
            if entry.get('aggregate_name') != 'median':
                continue
            # latency/vesk/idle/iterations:4000/manual_time is latency/vesk/idle.
            name = re.sub(r'/(iterations:\d+|manual_time)', '', entry['run_name'])
            medians[name] = entry
    return medians


def text(counts):
    for benchmark, rows in counts.items():
        for what, figure in rows:
            print(f'{benchmark:30} {figure:12,.1f}  {what}')


def nanoseconds(seconds):
    return f'{seconds * 1e9:.1f} ns'


def installation_time(seconds):
    return f'{seconds * 1e6:.1f} µs' if seconds < 1e-3 else f'{seconds * 1e3:.2f} ms'


def time_of(times, benchmark, counter):
    entry = times.get(benchmark)
    return entry[counter] if entry and counter in entry else None


# The tables, in the order doc/benchmarks.md shows them.
PER_RECORD = ['pipeline/floor', 'pipeline/floor_in_loop', 'pipeline/floor_epoll', 'pipeline/handler',
              'pipeline/peer_xkbcommon']
LATENCY = [f'latency/{reader}/{load}' for load in ('idle', 'busy') for reader in ('vesk', 'floor_epoll', 'xkbcommon')]


def markdown(counts, times, repetitions):
    out = []
    add = out.append
    per_unit = {benchmark: unit for benchmark, _, _, _, _, unit, *_ in BENCHMARKS}

    def cell(benchmark, counter, show):
        value = time_of(times, benchmark, counter)
        return show(value) if value is not None else ''

    add('| benchmark | counted | time | instructions |')
    add('|---|---|---|---|')
    for benchmark, rows in counts.items():
        unit = per_unit[benchmark]
        for i, (what, figure) in enumerate(rows):
            when = ''
            if i == 0 and unit == 'installation':
                when = cell(benchmark, 'per_install', installation_time)
            elif i == 0 and unit == 'reading':
                when = cell(benchmark, 'per_read', installation_time)
            elif i == 0 and (benchmark.startswith('translate/') or benchmark.startswith('pipeline/isolated')):
                when = cell(benchmark, 'per_event', nanoseconds)
            add(f'| {f"`{benchmark}`" if i == 0 else ""} | {what}, per {unit} | {when} | {figure:,.1f} |')
    if not times:
        return '\n'.join(out)
    add('')
    add('| benchmark | time per record | instructions per record |')
    add('|---|---|---|')
    for benchmark in PER_RECORD:
        whole = counts.get(benchmark, [(None, None)])[0][1]
        instructions = f'{whole / 3:,.1f}' if whole is not None else ''
        add(f'| `{benchmark}` | {cell(benchmark, "per_record", nanoseconds)} | {instructions} |')
    handler = time_of(times, 'pipeline/handler', 'per_record')
    floor = time_of(times, 'pipeline/floor_epoll', 'per_record')
    if handler is not None and floor is not None:
        add(f'| `pipeline/handler` above `pipeline/floor_epoll`: its own user-space time | '
            f'{nanoseconds(handler - floor)} | |')
    add('')
    add('| benchmark | p50 | p99 | p99.9 |')
    add('|---|---|---|---|')
    for benchmark in LATENCY:
        figures = [time_of(times, benchmark, c) for c in ('p50_us', 'p99_us', 'p999_us')]
        add(f'| `{benchmark}` | ' + ' | '.join(f'{f:.1f} µs' if f is not None else '' for f in figures) + ' |')
    add('')
    add(f'Times: medians of {repetitions} repetitions run in random order, one program at a time, pinned to one')
    add(f'core (bench_latency: its two threads on two cores); {cpu_model()}, libxkbcommon '
        f'{library_version("xkbcommon")}. Instructions: callgrind, exact.')
    return '\n'.join(out)


def cpu_model():
    try:
        with open('/proc/cpuinfo') as f:
            for line in f:
                if line.startswith('model name'):
                    return line.split(':', 1)[1].strip()
    except OSError:
        pass
    return 'unknown processor'


def library_version(package):
    run = subprocess.run(['pkg-config', '--modversion', package], capture_output=True, text=True)
    return run.stdout.strip() or 'of unknown version'


def update(path, block):
    with open(path) as f:
        contents = f.read()
    begin, end = '<!-- figures: begin -->\n', '<!-- figures: end -->'
    start = contents.find(begin)
    stop = contents.find(end, start)
    if start < 0 or stop < 0:
        sys.exit(f'{path}: no lines "{begin.strip()}" and "{end}" to put the tables between')
    with open(path, 'w') as f:
        f.write(contents[:start + len(begin)] + block + '\n' + contents[stop:])


counts = count_instructions()
times = measure_times(options.times) if options.times else {}
if options.markdown or options.update:
    block = markdown(counts, times, options.times)
    if options.update:
        update(options.update, block)
    if options.markdown:
        print(block)
else:
    text(counts)

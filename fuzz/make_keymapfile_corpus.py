#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_keymapfile into fuzz/corpus/keymapfile/.

    fuzz/make_keymapfile_corpus.py [VMAPTOOL]

With the path of a built vmaptool it also writes builtin.vmap, the built-in
tables as a file, and us,ru.vmap, us and ru switched with Alt+Shift. The
seeds are small on purpose: a valid file of each shape and the ways a file
goes wrong.
"""
import os
import struct
import subprocess
import sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "keymapfile")


def header(keymaps, composes, magic=0x564D4150, version=1):
    return struct.pack(">IIII", magic, version, keymaps, composes)


def groups(*named, led=0xFFFFFFFF):
    """The groups' header of version 2: (name, record count) for each group."""
    data = struct.pack(">II", len(named), led)
    for name, count in named:
        data += struct.pack(">IB", count, len(name)) + name.encode()
    return data


def key(keycode, unicode, value, modifiers=0, flags=0, special=0):
    return struct.pack(">HHIBBH", keycode, unicode, value, modifiers, flags, special)


def compose(first, second, result):
    return struct.pack(">HHH", first, second, result)


LETTER_A = key(30, 0x61, 0x41, 0, 0x02)
SHIFT_A = key(30, 0x41, 0x41, 0x01, 0x02)
DEAD_ACUTE = key(40, 0x27, 0x01001251, 0x02, 0x01)
ACUTE_A = compose(0x27, 0x61, 0xE1)
CYRILLIC_EF = key(30, 0x444, 0x424, 0, 0x02)
# A Shift key that switches groups under Alt (GroupSwitch 0x10), and one record of the same key without it.
SHIFT_KEY = key(42, 0xFFFF, 0x01000020, 0, 0x14, 0x01)
SHIFT_SWITCH = key(42, 0xFFFF, 0x01FFFFFF, 0x08, 0x10, 0x0101)
ALT_KEY = key(56, 0xFFFF, 0x01000023, 0, 0x04, 0x08)
TWO_GROUPS = (header(8, 1, version=2) + groups(("us", 4), ("ru", 4), led=2)
              + LETTER_A + SHIFT_KEY + SHIFT_SWITCH + ALT_KEY + CYRILLIC_EF + SHIFT_KEY + SHIFT_SWITCH + ALT_KEY
              + ACUTE_A)

SEEDS = {
    "smallest.vmap": header(1, 0) + LETTER_A,
    "with-compose.vmap": header(3, 1) + LETTER_A + SHIFT_A + DEAD_ACUTE + ACUTE_A,
    "trailing-bytes.vmap": header(1, 1) + LETTER_A + ACUTE_A + b"\0\1\2",
    "short-header.vmap": header(1, 0)[:15],
    "little-endian-magic.vmap": header(1, 0, magic=0x50414D56) + LETTER_A,
    "version-two.vmap": header(1, 0, version=2) + LETTER_A,
    "no-keymap.vmap": header(0, 1) + ACUTE_A,
    "keymap-cut.vmap": (header(2, 0) + LETTER_A + SHIFT_A)[:-1],
    "compose-cut.vmap": (header(1, 2) + LETTER_A + ACUTE_A + ACUTE_A)[:-3],
    "huge-count.vmap": header(4000000000, 0),
    "above-signed.vmap": header(1, 2147483648) + LETTER_A,
    "groups.vmap": TWO_GROUPS,
    "groups-cut.vmap": TWO_GROUPS[:-7],
    "groups-header-cut.vmap": TWO_GROUPS[:30],
    "groups-not-adding-up.vmap": header(2, 0, version=2) + groups(("us", 1), ("ru", 2)) + LETTER_A + CYRILLIC_EF,
    "groups-bad-name.vmap": header(1, 0, version=2) + groups(("u s", 1)) + LETTER_A,
    "groups-five.vmap": header(5, 0, version=2) + groups(*[(c, 1) for c in "abcde"]) + LETTER_A * 5,
}


def main():
    os.makedirs(HERE, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
    if len(sys.argv) > 1:
        subprocess.run([sys.argv[1], "builtin", os.path.join(HERE, "builtin.vmap")], check=True)
        subprocess.run([sys.argv[1], "from-xkb", "--layout", "us,ru", "--options", "grp:alt_shift_toggle",
                        "--no-check", "-o", os.path.join(HERE, "us,ru.vmap")], check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the seed corpora of fuzz_keymaptext, fuzz_translate, fuzz_events,
fuzz_pluginkeys and fuzz_text into fuzz/corpus/NAME/.

    fuzz/make_seed_corpora.py

The translate and events seeds take keymap files of fuzz/corpus/keymapfile/
(see make_keymapfile_corpus.py), so that corpus comes first.
"""
import os
import struct

from make_keymapfile_corpus import compose, header, key

CORPUS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")

# ---- keymaptext: the text that "vmaptool compile" reads ----

DUMP = (
    "# .vmap keymap, version 1: 4 keymap records, 2 compose records\n"
    "key KEY_A          'a'    0x00000041 none                    Letter          0x0000\n"
    "key KEY_A          'A'    0x00000041 Shift                   Letter          0x0000\n"
    "key KEY_APOSTROPHE '\\''   0x01001251 AltGr                   DeadKey         0x0000\n"
    "key KEY_SPACE      U+00A0 0x000000a0 AltGr                   none            0x0000  # '\u00a0'\n"
    "compose '\\'' 'a' '\u00e1'\n"
    "compose '\\'' U+0041 none  # ' A -> none\n"
)

KEYMAPTEXT = {
    "dump.txt": DUMP,
    "hand-written.txt": (
        "key  42 none   0x01000020  none          Modifier 0x0001\n"
        "key  14 none   0x01000000  Control+Alt   SystemKey 0x0300\n"
        "key 250 U+20AC 0xffffffff  ShiftExtraA+ControlExtraB  Letter+0x40+0x80  0xffff\n"
        "\tkey 30 U+61 65 none Letter 0\r\n"
        "compose U+0027 U+0041 none\n"
    ),
    "names-and-quotes.txt": (
        "key BTN_LEFT '#' 0x23 none none 0# a comment right after a field\n"
        "key KEY_HANGUEL ' ' 0x20 none none 0\n"
        "key KEY_BACKSLASH '\\\\' 0x5c none none 0\n"
        "compose '\u00b4' '\u20ac' '\u4e2d'\n"
    ),
    "bad-line.txt": DUMP.splitlines(keepends=True)[1] + "key 30 U+0061 0x41 none Letter\n",
    "bad-values.txt": "key 70000 U+12345 0x100000000 Shift+ Meta 0x10000\n",
    "bad-quotes.txt": "key KEY_A 'ab' 0 none none 0\nkey KEY_A '\\n' 0 none none 0\nkey KEY_A 'a 0 none none 0\n",
    "bad-key-name.txt": "key KEY_NOSUCH 'a' 0x41 none Letter 0\n",
    "unknown-record.txt": "keys 30 U+0061 0x41 none Letter 0\n",
    "comments-only.txt": "# nothing but a comment\n\n   \n",
    "empty.txt": "",
    "groups.txt": (
        "group-led scroll\n"
        "group us\n"
        "key KEY_A 'a' 0x41 none Letter 0\n"
        "key KEY_LEFTSHIFT none 0x01000020 none Modifier+GroupSwitch 0x0001\n"
        "key KEY_LEFTSHIFT none 0x01ffffff Alt GroupSwitch 0x0101\n"
        "group ru\n"
        "key KEY_A '\u0444' 0x424 none Letter 0\n"
        "key KEY_SPACE ' ' 0x20 none GroupSwitch 0x1101\n"
        "key KEY_LEFTMETA none 0x01ffffff none GroupSwitch 0x0300\n"
    ),
    "bad-groups.txt": "key KEY_A 'a' 0x41 none Letter 0\ngroup r:u\ngroup-led shift\ngroup\n",
}

# ---- translate: a keymap file, a state byte, key events ----

COMPOSE, NO_ZAP, LANGUAGE_LOCK, CAPS, NUM, SCROLL = 0x01, 0x02, 0x04, 0x08, 0x10, 0x20
PRESS, RELEASE, REPEAT = 1, 0, 2


def events(*pairs):
    return b"".join(struct.pack("<HB", code, value) for code, value in pairs)


def tap(code):
    return [(code, PRESS), (code, RELEASE)]


def chord(*codes):
    return [(c, PRESS) for c in codes] + [(c, RELEASE) for c in reversed(codes)]


KEY_BACKSPACE, KEY_TAB, KEY_A, KEY_APOSTROPHE, KEY_LEFTSHIFT = 14, 15, 30, 40, 42
KEY_LEFTCTRL, KEY_LEFTALT, KEY_CAPSLOCK, KEY_F1, KEY_NUMLOCK, KEY_KP7, KEY_RIGHTALT = 29, 56, 58, 59, 69, 71, 100

TYPING = events(
    *tap(KEY_A), (KEY_A, PRESS), (KEY_A, REPEAT), (KEY_A, RELEASE),
    *chord(KEY_LEFTSHIFT, KEY_A), *tap(KEY_CAPSLOCK), *tap(KEY_A), *tap(KEY_CAPSLOCK),
    *chord(KEY_LEFTSHIFT, KEY_TAB), *tap(KEY_NUMLOCK), *tap(KEY_KP7), *tap(KEY_NUMLOCK), *tap(KEY_KP7),
    *tap(KEY_RIGHTALT), *tap(KEY_APOSTROPHE), *tap(KEY_A), *chord(KEY_LEFTALT, KEY_F1),
    *chord(KEY_LEFTCTRL, KEY_LEFTALT, KEY_BACKSPACE), *tap(KEY_A), *tap(0xffff),
)

# A keymap of its own for dead keys, compose and zap without modifiers.
SMALL_KEYMAP = [
    key(KEY_A, 0x61, 0x41, 0, 0x02),
    key(KEY_A, 0x41, 0x41, 0x01, 0x02),
    key(KEY_LEFTSHIFT, 0xFFFF, 0x01000020, 0, 0x04, 0x01),
    key(KEY_APOSTROPHE, 0x27, 0x01001251, 0, 0x01),
    key(KEY_RIGHTALT, 0xFFFF, 0x01001120),
    key(KEY_BACKSPACE, 0xFFFF, 0x01000003, 0, 0x08, 0x0300),
    key(KEY_F1, 0xFFFF, 0x01000030, 0, 0x08, 0x0101),
]
SMALL_COMPOSE = [compose(0x27, 0x61, 0xE1), compose(0x61, 0x61, 0xE6)]
SMALL = header(len(SMALL_KEYMAP), len(SMALL_COMPOSE)) + b"".join(SMALL_KEYMAP) + b"".join(SMALL_COMPOSE)
COMPOSING = events(
    *tap(KEY_APOSTROPHE), *tap(KEY_A), *tap(KEY_APOSTROPHE), *tap(KEY_APOSTROPHE), *tap(KEY_RIGHTALT),
    *tap(KEY_A), *tap(KEY_A), *tap(KEY_APOSTROPHE), *chord(KEY_LEFTSHIFT, KEY_A), *tap(KEY_F1), *tap(KEY_BACKSPACE),
)


def keymapfile(name):
    with open(os.path.join(CORPUS, "keymapfile", name), "rb") as f:
        return f.read()


KEY_D, KEY_SPACE, KEY_LEFTMETA = 32, 57, 125
# Switching with Alt+Shift and Shift+Alt, a key tapped while the chord is held, a repeat of a switch key.
SWITCHING = events(
    *tap(KEY_D), *chord(KEY_LEFTALT, KEY_LEFTSHIFT), *tap(KEY_D), *chord(KEY_LEFTSHIFT, KEY_LEFTALT),
    (KEY_LEFTALT, PRESS), (KEY_LEFTSHIFT, PRESS), *tap(KEY_D), (KEY_LEFTSHIFT, REPEAT), (KEY_LEFTALT, RELEASE),
    (KEY_LEFTSHIFT, RELEASE), *chord(KEY_LEFTCTRL, KEY_D), *tap(KEY_CAPSLOCK), *tap(KEY_D),
    *chord(KEY_LEFTMETA, KEY_SPACE), *tap(KEY_SPACE),
)


def translate_seeds():
    builtin = keymapfile("builtin.vmap")
    smallest = keymapfile("smallest.vmap")
    us_ru = keymapfile("us,ru.vmap")
    return {
        "us-ru-switching": us_ru + bytes([COMPOSE]) + SWITCHING,
        "groups-in-the-second": keymapfile("groups.vmap") + bytes([0x40 | CAPS]) + SWITCHING,
        "builtin-typing": builtin + bytes([0]) + TYPING,
        "builtin-locks-no-zap": builtin + bytes([COMPOSE | NO_ZAP | LANGUAGE_LOCK | CAPS | NUM | SCROLL]) + TYPING,
        "smallest-typing": smallest + bytes([CAPS]) + events(*tap(KEY_A), (KEY_A, REPEAT), *tap(KEY_A + 1)),
        "small-composing": SMALL + bytes([COMPOSE]) + COMPOSING,
        "small-no-compose-no-zap": SMALL + bytes([NO_ZAP]) + COMPOSING,
        "refused-file": keymapfile("little-endian-magic.vmap") + bytes([0]) + TYPING[:30],
    }


# ---- events: an option byte, perhaps a keymap file, then the stream a handler reads ----

EV_SYN, EV_KEY, EV_MSC, EV_LED = 0, 1, 4, 0x11
SYN_REPORT, SYN_DROPPED, MSC_SCAN = 0, 3, 4
DISABLE_ZAP, ENABLE_COMPOSE, KEYMAP_FOLLOWS, LED_QUERY_FAILS = 0x01, 0x02, 0x04, 0x40
DELIVER = bytes([0x3F])


def rec(kind, code, value, lost=False):
    return bytes([(0x40 if lost else 0) | kind]) + struct.pack("<Hb", code, value)


def key_frame(code, value, lost=False):
    """A key as a USB keyboard reports it: scan code, key, report."""
    return (rec(EV_MSC, MSC_SCAN, code, lost) + rec(EV_KEY, code, value, lost)
            + rec(EV_SYN, SYN_REPORT, 0, lost))


def taps(*codes, lost=False):
    return b"".join(key_frame(c, v, lost) for c in codes for v in (PRESS, RELEASE))


def raw(data):
    """Bytes written as they are, cut into raw items."""
    out = b""
    for at in range(0, len(data), 128):
        part = data[at:at + 128]
        out += bytes([0x80 | (len(part) - 1)]) + part
    return out


def raw_record(kind, code, value):
    return struct.pack("<qqHHi", 0, 0, kind, code, value)


def events_seeds():
    small = bytes([KEYMAP_FOLLOWS | ENABLE_COMPOSE]) + SMALL
    dropped = rec(EV_SYN, SYN_DROPPED, 0)
    report = rec(EV_SYN, SYN_REPORT, 0)
    letters = [16, 17, 18, 19, 20, 21, 22, 23, 24, 25]
    return {
        "typing": bytes([0]) + taps(KEY_A, *letters) + DELIVER + key_frame(KEY_LEFTSHIFT, PRESS) + taps(KEY_A)
        + key_frame(KEY_LEFTSHIFT, RELEASE) + key_frame(KEY_A, PRESS) + key_frame(KEY_A, REPEAT) + DELIVER
        + key_frame(KEY_A, RELEASE),
        # Shift held, the reader stalls, Shift goes up among keys it never reads, then a is typed.
        "stuck-shift": bytes([0]) + key_frame(KEY_LEFTSHIFT, PRESS) + DELIVER
        + key_frame(KEY_LEFTSHIFT, RELEASE, lost=True) + taps(*letters, lost=True) + dropped
        + rec(EV_KEY, 25, RELEASE) + report + taps(KEY_A) + DELIVER,
        # A letter held across the drop, and the drop in the middle of a batch.
        "held-across-drop": bytes([0]) + taps(*letters) + key_frame(KEY_A, PRESS) + dropped
        + rec(EV_KEY, 17, PRESS) + report + key_frame(KEY_A, REPEAT) + taps(KEY_A) + DELIVER,
        # The drop read in one go, the report ending its frame in the next.
        "drop-across-reads": bytes([0]) + key_frame(KEY_LEFTSHIFT, PRESS) + DELIVER + key_frame(KEY_A, PRESS, lost=True)
        + dropped + rec(EV_KEY, KEY_A, RELEASE) + DELIVER + report + taps(KEY_A) + DELIVER,
        # A modifier pressed while records were lost, then released in a second drop.
        "modifier-across-two-drops": bytes([0]) + key_frame(KEY_LEFTSHIFT, PRESS, lost=True) + dropped + report
        + DELIVER + key_frame(KEY_LEFTSHIFT, RELEASE, lost=True) + dropped + report + taps(KEY_A) + DELIVER,
        # More than one read queued past the drop: Shift pressed and released by turns, up at last,
        # then a letter tapped likewise, then a typed.
        "flood-past-one-read": bytes([0]) + key_frame(KEY_LEFTSHIFT, PRESS) + DELIVER
        + taps(*letters, lost=True) + dropped + report
        + b"".join(key_frame(KEY_LEFTSHIFT, RELEASE if i % 2 == 0 else PRESS) for i in range(21))
        + b"".join(key_frame(17, PRESS if i % 2 == 0 else RELEASE) for i in range(22)) + taps(KEY_A) + DELIVER,
        # Records cut anywhere, other types among them.
        "cut-records": bytes([LED_QUERY_FAILS]) + raw(raw_record(EV_KEY, KEY_A, PRESS)[:7]) + DELIVER
        + raw(raw_record(EV_KEY, KEY_A, PRESS)[7:] + raw_record(EV_LED, 1, 1) + raw_record(EV_KEY, KEY_A, RELEASE)[:23])
        + DELIVER + raw(b"\0") + rec(EV_KEY, 0xFFFF, PRESS) + rec(EV_KEY, KEY_A, -1) + DELIVER,
        # A keymap of two groups switched with Alt+Shift, its Scroll Lock LED showing the group.
        "keymap-groups": bytes([KEYMAP_FOLLOWS]) + keymapfile("groups.vmap") + key_frame(KEY_LEFTALT, PRESS)
        + key_frame(KEY_LEFTSHIFT, PRESS) + taps(KEY_A) + key_frame(KEY_LEFTSHIFT, RELEASE) + DELIVER
        + key_frame(KEY_LEFTALT, RELEASE) + taps(KEY_A) + key_frame(KEY_LEFTSHIFT, PRESS) + dropped + report
        + taps(KEY_A) + DELIVER,
        # Dead keys and the compose key of a small keymap, locks lit, zap off.
        "keymap-composing": bytes([small[0] | DISABLE_ZAP | 0x08 | 0x10]) + small[1:] + taps(KEY_APOSTROPHE, KEY_A)
        + taps(KEY_APOSTROPHE, KEY_APOSTROPHE) + key_frame(KEY_LEFTSHIFT, PRESS) + dropped + report
        + taps(KEY_A, KEY_BACKSPACE, KEY_F1) + DELIVER,
    }


# ---- pluginkeys: a plugin module's JSON metadata ----

PLUGINKEYS = {
    "keys.json": '{"Keys": ["EvdevKeyboard"]}',
    "nested.json": (
        '{ "MetaData": {"a": [1, -2.5e3, true, false, null, {"b": []}], "c": {}},\n'
        '  "Keys": ["EvdevKeyboard", "evdevkeyboard", "\\u00e9\\ud83d\\ude00\\n\\"\\\\\\/"],\n'
        '  "Other": "x" }\n'
    ),
    "empty-keys.json": '{"Keys": []}',
    "no-keys.json": '{"IID": "org.vesk.generic", "MetaData": {"Keys": ["inner"]}}',
    "keys-not-texts.json": '{"Keys": ["a", 1]}',
    "bad-json.json": '{"Keys": ["EvdevKeyboard",]',
    "trailing.json": '{"Keys": ["a"]} x',
    "deep.json": '{"a": ' + "[" * 40 + "]" * 40 + ', "Keys": ["a"]}',
}

# ---- text: outside text (paths, device parameters) ----

TEXT = {
    "parameters": b"/dev/input/event0:keymap=/a.vmap:grab=1",
    "numbers": b"repeat-delay=+250:repeat-rate=-2147483648:2147483648::007",
    "invalid-utf8": b"/dev/input/\xff\xfe\x80event\xc0\xaf\xe0\x80\x80\xf5\x80",
    "surrogates": b"\xed\xa0\x80\xed\xb0\x80:\xed\xb2\x80:\xf0\x9f\x98\x80:\xf4\x90\x80\x80",
    "cut-sequences": b"\xe2\x82:\xf0\x9f\x98:\xc3",
    "caseless-halves": "Grab=\u00c9\u03a3\u0416\u212a:grab=\u00e9\u03c3\u0436k:".encode(),
}


def write(name, seeds):
    folder = os.path.join(CORPUS, name)
    os.makedirs(folder, exist_ok=True)
    for file, data in seeds.items():
        with open(os.path.join(folder, file), "wb") as f:
            f.write(data.encode() if isinstance(data, str) else data)


def main():
    write("keymaptext", KEYMAPTEXT)
    write("translate", translate_seeds())
    write("events", events_seeds())
    write("pluginkeys", PLUGINKEYS)
    write("text", TEXT)


if __name__ == "__main__":
    main()

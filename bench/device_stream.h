#pragma once
// What the benchmarks that read from a descriptor share: the records a
// keyboard sends for typing, a pipe to write them into, a log kept quiet, and
// what a libxkbcommon client does with the key records it reads.
//
// The stream is a press and a release of each letter key in turn, each key
// event three records as a keyboard sends them (EV_MSC scan code, EV_KEY,
// EV_SYN), 416 key events in all.

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "typing.h"
#include "vlogging.h"

constexpr size_t RecordsPerKeyEvent = 3;
constexpr size_t KeyEventBytes = RecordsPerKeyEvent * sizeof(input_event);

// The records of the stream.
std::vector<input_event> letterTypingRecords();

// A pipe with room for the whole stream, both ends non-blocking.
struct Pipe {
    Pipe();
    ~Pipe();
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;

    // Writes what fits; returns the bytes written.
    size_t writeSome(const uint8_t *bytes, size_t size) const;
    // Gives the read end away (to a keyboard handler, which takes it over).
    int takeReadEnd();

    int fds[2] = {-1, -1};
};

// A pipe has no LEDs: a keyboard handler's LED queries fail and say so; the
// run stays quiet while one of these lives.
struct QuietLog {
    QuietLog();
    ~QuietLog();
    QuietLog(const QuietLog &) = delete;
    QuietLog &operator=(const QuietLog &) = delete;
    VMessageHandler previous;
};

// What a libxkbcommon client (us layout) does with each key record of what it
// reads: xkbKeyEvent(), as translate/xkbcommon does it.
struct XkbcommonReader {
    // Takes the whole records of bytes; returns the key records among them.
    size_t consume(const uint8_t *bytes, size_t size);

    const XkbClient xkb{"us"};
    uint64_t sink = 0;
};

#pragma once
// FuzzEventDevice: a pipe that stands in for a keyboard's event device.
//
// The keyboard handler under test reads what is written into the pipe, and
// asks the device what a real one answers: EVIOCGKEY, the keys down, kept here
// as the input core keeps them from every key record that passed the device
// (those lost to a reader that fell behind included), and EVIOCGLED. As evdev
// does, each answer takes the records of its type still queued out of the
// pipe (evdev_queue.h): the key records read after an EVIOCGKEY are newer
// than its answer. This program's ioctl() takes the place of the C library's
// to answer them for the pipe's read end; every other descriptor's request
// goes to the system. One device at a time.

#include <linux/input.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "vkeyset.h"

class FuzzEventDevice {
public:
    // leds: the LED bits EVIOCGLED answers (bit n: LED n lit); none: it fails.
    explicit FuzzEventDevice(std::optional<uint8_t> leds);
    ~FuzzEventDevice();
    FuzzEventDevice(const FuzzEventDevice &) = delete;
    FuzzEventDevice &operator=(const FuzzEventDevice &) = delete;

    // The read end, for the handler to take over (it closes it).
    int takeReadEnd();
    // Writes bytes into the pipe, or aborts: the caller keeps what is unread
    // below the pipe's capacity (WriteLimit).
    void write(const void *bytes, size_t size);
    static constexpr size_t WriteLimit = 32768;
    // Whether the reader has something left to read.
    bool readable() const;

    // A record passing the device: EV_KEY records below KEY_CNT change the
    // key state as in the input core (an auto-repeat, value 2, changes nothing;
    // any other value is down unless 0).
    void pass(const input_event &record);
    // Every key goes up, as if the user let go of them all.
    void releaseAll() { m_keysDown.clear(); }
    const VKeySet &keysDown() const { return m_keysDown; }

    // The answer to an ioctl on the read end: the result, errno set when -1.
    int answer(unsigned long request, void *argument);
    // The device whose read end is fd, or null.
    static FuzzEventDevice *on(int fd);

private:
    // Takes the records of this type out of what the pipe holds.
    void discardQueued(uint16_t type);
    void putIntoPipe(const void *bytes, size_t size) const;

    int m_fds[2] = {-1, -1};
    int m_readEnd = -1;  // stays known after the handler took it over
    std::optional<uint8_t> m_leds;
    VKeySet m_keysDown;
    size_t m_streamEnd = 0;  // bytes written into the pipe, less those discarded
};

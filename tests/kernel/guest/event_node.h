#pragma once
// EventNode: the test's own client of an event node, beside the plugin.
//
// It asks the kernel what the device is set to (LEDs, repeat), sees the
// records every client of the node sees (unless another client grabs the
// device), and writes records to the device as any client may.

#include <linux/input.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "vfd.h"

class CaseReport;

class EventNode {
public:
    // Opens the node read-write and non-blocking; invalid() on failure
    // (reported).
    EventNode(const std::string &path, CaseReport &report);

    bool valid() const { return m_fd.isValid(); }
    const std::string &path() const { return m_path; }

    // EVIOCGLED: bit n set for lit LED n; nothing when the query fails.
    std::optional<unsigned> leds();
    // EVIOCGKEY: the key codes down, in code order; nothing when the query
    // fails. The kernel drops the key records still queued for this client.
    std::optional<std::vector<int>> keysDown();
    // EVIOCGREP: {REP_DELAY, REP_PERIOD}.
    std::optional<std::array<int, 2>> repeat();
    bool setRepeat(int delay, int period);
    // EVIOCGRAB with the value; 0 or the errno of the refusal.
    int grab(int value);

    // Every record queued for this client, without waiting.
    std::vector<input_event> takeRecords();
    // Writes one record (an EV_LED record switches the LED at once).
    bool write(int type, int code, int value);

private:
    std::string m_path;
    VFd m_fd;
};

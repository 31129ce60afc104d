#pragma once
// What evdev does to a reader's queue when it answers EVIOCGKEY (the key
// records go) or EVIOCGLED (the LED records go): the records of that type
// still queued are taken out, and so is every SYN_REPORT left with nothing
// before it in its frame (one at the head of the queue stays). For the
// stand-ins of event devices that the tests and the fuzzers read from;
// header-only, so that the fuzzers include it without the test helpers.

#include <linux/input.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// queued: the bytes a reader has yet to read. The first `head` bytes finish a
// record an earlier read cut, and a record cut short at the end is not whole
// yet: both stay as they are.
inline std::vector<uint8_t> withoutQueuedRecords(const std::vector<uint8_t> &queued, size_t head, uint16_t type)
{
    std::vector<uint8_t> kept(queued.begin(), queued.begin() + long(std::min(head, queued.size())));
    bool frameHasRecords = true;
    size_t at = kept.size();
    for (; at + sizeof(input_event) <= queued.size(); at += sizeof(input_event)) {
        input_event record;
        std::memcpy(&record, queued.data() + at, sizeof record);
        const bool report = record.type == EV_SYN && record.code == SYN_REPORT;
        if (record.type == type || (report && !frameHasRecords))
            continue;
        kept.insert(kept.end(), queued.begin() + long(at), queued.begin() + long(at + sizeof record));
        frameHasRecords = !report;
    }
    kept.insert(kept.end(), queued.begin() + long(at), queued.end());
    return kept;
}

/*
 * Makes the input of the descriptor benchmarks and the means to carry it. letterTypingRecords()
 * builds the records, Pipe moves their bytes without ever blocking, and XkbcommonReader turns
 * bytes back into records for libxkbcommon. QuietLog stands apart: it swaps the process's message
 * handler for an empty one and puts the old one back when it goes.
 */
#include "device_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

std::vector<input_event> letterTypingRecords()
{
    static const uint16_t letters[] = {KEY_Q, KEY_W, KEY_E, KEY_R, KEY_T, KEY_Y, KEY_U, KEY_I, KEY_O,
                                       KEY_P, KEY_A, KEY_S, KEY_D, KEY_F, KEY_G, KEY_H, KEY_J, KEY_K,
                                       KEY_L, KEY_Z, KEY_X, KEY_C, KEY_V, KEY_B, KEY_N, KEY_M};
    // Eight rounds of 26 letters are 208 presses, which with their releases make 416 key events
    // and 1,248 records.
    constexpr int Presses = 26 * 8;
    std::vector<input_event> records;
    for (int i = 0; i < Presses; ++i) {
        const uint16_t code = letters[i % 26];
        for (int value : {1, 0}) {
            input_event record{};
            record.type = EV_MSC;
            record.code = MSC_SCAN;
            record.value = 0x70000 + code;
            records.push_back(record);
            record.type = EV_KEY;
            record.code = code;
            record.value = value;
            records.push_back(record);
            record.type = EV_SYN;
            record.code = SYN_REPORT;
            record.value = 0;
            records.push_back(record);
        }
    }
    return records;
}

Pipe::Pipe()
{
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
}

Pipe::~Pipe()
{
    for (int fd : fds)
        if (fd >= 0)
            ::close(fd);
}

size_t Pipe::writeSome(const uint8_t *bytes, size_t size) const
{
    // A full pipe makes write() fail with EAGAIN, which is returned as 0 like any other error.
    const ssize_t n = ::write(fds[1], bytes, size);
    return n > 0 ? size_t(n) : 0;
}

int Pipe::takeReadEnd()
{
    // The -1 left behind keeps the destructor from closing a descriptor that now belongs to the
    // caller.
    return std::exchange(fds[0], -1);
}

QuietLog::QuietLog() : previous(vInstallMessageHandler([](VMsgType, const char *, const std::string &) {})) {}

QuietLog::~QuietLog()
{
    vInstallMessageHandler(std::move(previous));
}

size_t XkbcommonReader::consume(const uint8_t *bytes, size_t size)
{
    size_t keys = 0;
    // An incomplete record at the end is skipped, not kept for the next call.
    for (size_t at = 0; at + sizeof(input_event) <= size; at += sizeof(input_event)) {
        input_event event;
        // Copied out because the bytes need not be aligned for an input_event.
        std::memcpy(&event, bytes + at, sizeof event);
        if (event.type == EV_KEY) {
            sink += xkbKeyEvent(xkb.state, event.code, event.value);
            ++keys;
        }
    }
    return keys;
}

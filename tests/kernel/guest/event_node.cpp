#include "event_node.h"

#include <fcntl.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "case_report.h"
#include "event_record.h"

EventNode::EventNode(const std::string &path, CaseReport &report) : m_path(path)
{
    m_fd = VFd::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (!m_fd.isValid())
        report.fail("open " + path + ": " + std::strerror(errno));
}

std::optional<unsigned> EventNode::leds()
{
    unsigned char bits[2] = {};
    if (ioctl(m_fd.get(), EVIOCGLED(sizeof bits), bits) < 0)
        return std::nullopt;
    // Joins the bytes low one first: {0x02, 0x01} becomes 0x102, so LEDs 1 and 8 are lit.
    return unsigned(bits[0]) | unsigned(bits[1]) << 8;
}

std::optional<std::vector<int>> EventNode::keysDown()
{
    unsigned char bits[KEY_CNT / 8] = {};
    if (ioctl(m_fd.get(), EVIOCGKEY(sizeof bits), bits) < 0)
        return std::nullopt;
    std::vector<int> codes;
    for (int code = 0; code < KEY_CNT; ++code)
        if (bits[code / 8] >> (code % 8) & 1)
            codes.push_back(code);
    return codes;
}

std::optional<std::array<int, 2>> EventNode::repeat()
{
    std::array<int, 2> values{};
    if (ioctl(m_fd.get(), EVIOCGREP, values.data()) < 0)
        return std::nullopt;
    return values;
}

bool EventNode::setRepeat(int delay, int period)
{
    int values[2] = {delay, period};
    return ioctl(m_fd.get(), EVIOCSREP, values) == 0;
}

int EventNode::grab(int value)
{
    return ioctl(m_fd.get(), EVIOCGRAB, value) == 0 ? 0 : errno;
}

std::vector<input_event> EventNode::takeRecords()
{
    std::vector<input_event> records;
    input_event batch[64];
    for (;;) {
        ssize_t n = ::read(m_fd.get(), batch, sizeof batch);
        if (n < 0 && errno == EINTR)
            continue;
        // The descriptor is non-blocking, so an empty queue gives a negative n here and ends the
        // loop instead of waiting.
        if (n <= 0)
            break;
        records.insert(records.end(), batch, batch + n / ssize_t(sizeof(input_event)));
    }
    return records;
}

bool EventNode::write(int type, int code, int value)
{
    return writeEventRecord(m_fd.get(), type, code, value);
}

/*
 * Keyboard records flow from write() through a non-blocking pipe to the reader, while pass()
 * separately maintains the key state that answer() reports. ioctl() finds the device by descriptor
 * through `current` and hands it the request. A successful answer drains the pipe, filters it and
 * refills it, so m_streamEnd has to stay in step with the pipe's contents.
 */
#include "fuzz_event_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "evdev_queue.h"

namespace {

FuzzEventDevice *current = nullptr;

} // namespace

FuzzEventDevice::FuzzEventDevice(std::optional<uint8_t> leds) : m_leds(leds)
{
    if (current || ::pipe2(m_fds, O_NONBLOCK | O_CLOEXEC) != 0)
        std::abort();
    m_readEnd = m_fds[0];
    current = this;
}

FuzzEventDevice::~FuzzEventDevice()
{
    current = nullptr;
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

int FuzzEventDevice::takeReadEnd()
{
    const int fd = m_fds[0];
    // The -1 hands ownership over: the destructor skips this end, and a second call returns -1.
    m_fds[0] = -1;
    return fd;
}

void FuzzEventDevice::write(const void *bytes, size_t size)
{
    putIntoPipe(bytes, size);
    m_streamEnd += size;
}

void FuzzEventDevice::putIntoPipe(const void *bytes, size_t size) const
{
    const auto *at = static_cast<const uint8_t *>(bytes);
    while (size > 0) {
        const ssize_t n = ::write(m_fds[1], at, size);
        // A full pipe fails with EAGAIN rather than blocking, so exceeding its capacity aborts
        // instead of hanging.
        if (n <= 0)
            std::abort();
        at += n;
        size -= size_t(n);
    }
}

bool FuzzEventDevice::readable() const
{
    pollfd poll{m_readEnd, POLLIN, 0};
    // A closed descriptor makes poll() return 1 with POLLNVAL, hence the separate POLLIN test.
    return ::poll(&poll, 1, 0) > 0 && (poll.revents & POLLIN);
}

void FuzzEventDevice::pass(const input_event &record)
{
    if (record.type != EV_KEY || record.value == 2)
        return;
    if (record.value != 0)
        m_keysDown.insert(record.code);
    else
        m_keysDown.erase(record.code);
}

int FuzzEventDevice::answer(unsigned long request, void *argument)
{
    const bool evdevRead = _IOC_TYPE(request) == 'E' && _IOC_DIR(request) == _IOC_READ;
    const size_t length = _IOC_SIZE(request);
    // Comparing only the number accepts any buffer length, which the request carries in its size
    // bits.
    if (evdevRead && _IOC_NR(request) == _IOC_NR(EVIOCGKEY(0))) {
        const VKeySet::KernelBitmap bits = m_keysDown.toKernelBitmap();
        const size_t count = std::min(length, sizeof bits);
        std::memcpy(argument, bits.data(), count);
        discardQueued(EV_KEY);
        return int(count);
    }
    if (evdevRead && _IOC_NR(request) == _IOC_NR(EVIOCGLED(0)) && m_leds && length > 0) {
        std::memset(argument, 0, length);
        *static_cast<uint8_t *>(argument) = *m_leds;
        discardQueued(EV_LED);
        return int(std::min<size_t>(length, 1));
    }
    errno = ENOTTY;
    return -1;
}

void FuzzEventDevice::discardQueued(uint16_t type)
{
    std::vector<uint8_t> queued;
    uint8_t chunk[4096];
    ssize_t n;
    while ((n = ::read(m_readEnd, chunk, sizeof chunk)) > 0)
        queued.insert(queued.end(), chunk, chunk + n);
    // Where the reader stands in the stream: a record it has read in part
    // goes on at the head of the pipe.
    const size_t readUpTo = m_streamEnd - queued.size();
    // With 24-byte records, 100 bytes written and 60 queued, the reader stands at 40, 16 bytes
    // into a record, so head is 8. The outer modulo turns 24 into 0 at a record boundary.
    const size_t head = (sizeof(input_event) - readUpTo % sizeof(input_event)) % sizeof(input_event);
    const std::vector<uint8_t> kept = withoutQueuedRecords(queued, head, type);
    // Not write(): these bytes are already counted in m_streamEnd.
    putIntoPipe(kept.data(), kept.size());
    m_streamEnd -= queued.size() - kept.size();
}

FuzzEventDevice *FuzzEventDevice::on(int fd)
{
    return current && fd == current->m_readEnd ? current : nullptr;
}

// Takes the place of the C library's ioctl() in this program (the sanitizers'
// interceptor of it included).
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    if (FuzzEventDevice *device = FuzzEventDevice::on(fd))
        return device->answer(request, argument);
    // Calling ioctl() here would re-enter this function.
    return int(::syscall(SYS_ioctl, fd, request, argument));
}

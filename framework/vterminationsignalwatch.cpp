#include "vterminationsignalwatch_p.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

// Write end of the self-pipe while a watch exists.
std::atomic<int> g_signalPipe{-1};

extern "C" void onTerminationSignal(int signo)
{
    const int savedErrno = errno;
    const int fd = g_signalPipe.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signo);
        // Non-blocking: when the pipe is full a signal is already pending.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

// Closed once: Linux releases the descriptor even when close() reports EINTR,
// so a retry could close one that another thread has just been given.
void closeOnce(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

TerminationSignalWatch::TerminationSignalWatch(void (*seen)(int signo))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        vErrnoWarning(errno, "VCoreApplication: cannot create the signal pipe");
        return;
    }
    m_readEnd = fds[0];
    g_signalPipe.store(fds[1]);
    m_notifier = std::make_unique<VSocketNotifier>(m_readEnd, VSocketNotifier::Read);
    m_notifier->activated.connect(m_notifier.get(), [seen](int fd) {
        unsigned char byte;
        while (::read(fd, &byte, 1) == 1)
            seen(byte);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
    m_installed = true;
}

TerminationSignalWatch::~TerminationSignalWatch()
{
    if (!m_installed)
        return;
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    m_notifier.reset();
    closeOnce(g_signalPipe.exchange(-1));
    closeOnce(m_readEnd);
}

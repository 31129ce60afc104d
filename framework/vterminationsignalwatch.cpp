#include "vterminationsignalwatch_p.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

// Write end of the self-pipe while a watch exists. Atomic, as the handler may
// run on any thread of the process (umockdev's, in the tests).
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

} // namespace

VTerminationSignalWatch::VTerminationSignalWatch(void (*seen)(int signo))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        vErrnoWarning(errno, "VCoreApplication: cannot create the signal pipe");
        return;
    }
    m_readEnd.reset(fds[0]);
    m_writeEnd.reset(fds[1]);
    g_signalPipe.store(m_writeEnd.get());
    m_notifier = std::make_unique<VSocketNotifier>(m_readEnd.get(), VSocketNotifier::Read);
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
}

VTerminationSignalWatch::~VTerminationSignalWatch()
{
    if (!m_readEnd.isValid())
        return;
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
    // The notifier goes before its descriptor, the handlers' end is taken
    // back before it is closed.
    m_notifier.reset();
    g_signalPipe.store(-1);
    m_writeEnd.reset();
    m_readEnd.reset();
}

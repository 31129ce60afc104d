#include "vunixsignalwatch.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>

#include "vlogging.h"
#include "vsocketnotifier.h"

namespace {

// The write end of the pipe of the watch that hears each signal, plus one
// (0 for none, so that the table starts zeroed before any code runs).
// Atomic, as the handler may run on any thread of the process.
std::array<std::atomic<int>, NSIG> g_pipeOf{};

int pipeOf(int signo)
{
    return g_pipeOf[size_t(signo)].load() - 1;
}

int exchangePipeOf(int signo, int fd)
{
    return g_pipeOf[size_t(signo)].exchange(fd + 1) - 1;
}

extern "C" void onWatchedSignal(int signo)
{
    const int savedErrno = errno;
    const int fd = signo > 0 && signo < NSIG ? pipeOf(signo) : -1;
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signo);
        // Non-blocking: when the pipe is full, the loop has bytes enough to read.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

VUnixSignalWatch::VUnixSignalWatch(const std::vector<int> &signals, std::function<void(int signo)> seen)
    : m_seen(std::move(seen)), m_alive(std::make_shared<bool>(true))
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        vErrnoWarning(errno, "VUnixSignalWatch: cannot create the signal pipe");
        return;
    }
    m_readEnd.reset(fds[0]);
    m_writeEnd.reset(fds[1]);
    m_notifier = std::make_unique<VSocketNotifier>(m_readEnd.get(), VSocketNotifier::Read);
    m_notifier->activated.connect(m_notifier.get(), [this](int fd) { readSignals(fd); });

    struct sigaction action {};
    action.sa_handler = onWatchedSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signo : signals) {
        if (signo <= 0 || signo >= NSIG)
            continue;
        Taken taken{signo, {}, exchangePipeOf(signo, m_writeEnd.get())};
        sigaction(signo, &action, &taken.previousAction);
        m_taken.push_back(taken);
    }
}

VUnixSignalWatch::~VUnixSignalWatch()
{
    *m_alive = false;
    // In the reverse order of taking, so a signal named twice gets its first action back.
    for (auto taken = m_taken.rbegin(); taken != m_taken.rend(); ++taken) {
        sigaction(taken->signo, &taken->previousAction, nullptr);
        exchangePipeOf(taken->signo, taken->previousPipe);
    }
    // The notifier goes before its descriptor; the handlers' end is taken
    // back (above) before it is closed.
    m_notifier.reset();
    m_writeEnd.reset();
    m_readEnd.reset();
}

void VUnixSignalWatch::readSignals(int fd)
{
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(fd, bytes, sizeof bytes)) > 0) {
        // Copies: seen() may destroy the watch, and itself with it.
        const std::shared_ptr<bool> alive = m_alive;
        const std::function<void(int)> seen = m_seen;
        for (ssize_t i = 0; i < count; ++i) {
            seen(bytes[i]);
            if (!*alive)
                return;
        }
    }
}

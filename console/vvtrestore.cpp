#include "vvtrestore.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

// Written before g_fd publishes them, read by handlers after it.
int g_keyboardMode = K_UNICODE;
char g_nodePath[sizeof "/dev/tty" + 2] = {};  // "/dev/ttyN", N up to 63
struct sigaction g_previous[NSIG];
std::atomic<int> g_fd{-1};

bool restoreOn(int fd)
{
    vt_mode automatic{};
    automatic.mode = VT_AUTO;
    const bool modeBack = ::ioctl(fd, VT_SETMODE, &automatic) == 0;
    const bool keyboardBack = ::ioctl(fd, KDSKBMODE, g_keyboardMode) == 0;
    return modeBack && keyboardBack;
}

extern "C" void onCrashSignal(int signo, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    VVtRestore::restore();
    sigaction(signo, &g_previous[signo], nullptr);
    // A fault of the program comes again when the handler returns, now
    // under the earlier action; a signal sent (kill, abort) is sent anew.
    if (info->si_code <= 0)
        raise(signo);
    errno = savedErrno;
}

} // namespace

bool VVtRestore::arm(int fd, int keyboardMode, int number)
{
    if (isArmed() || fd < 0)
        return false;
    g_keyboardMode = keyboardMode;
    std::snprintf(g_nodePath, sizeof g_nodePath, "/dev/tty%d", number);
    struct sigaction action {};
    action.sa_sigaction = onCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (const int signo : CrashSignals)
        sigaction(signo, &action, &g_previous[signo]);
    g_fd.store(fd);
    return true;
}

bool VVtRestore::isArmed()
{
    return g_fd.load() >= 0;
}

bool VVtRestore::restore()
{
    const int fd = g_fd.load();
    if (fd < 0)
        return false;
    if (restoreOn(fd))
        return true;
    // A tty that was hung up refuses every ioctl on its old descriptors.
    int fresh;
    do {
        fresh = ::open(g_nodePath, O_RDWR | O_NOCTTY | O_CLOEXEC);
    } while (fresh < 0 && errno == EINTR);
    if (fresh < 0)
        return false;
    const bool done = restoreOn(fresh);
    ::close(fresh);
    return done;
}

void VVtRestore::disarm()
{
    if (g_fd.exchange(-1) < 0)
        return;
    for (const int signo : CrashSignals)
        sigaction(signo, &g_previous[signo], nullptr);
}

// Taking the VT: which VT a node is, its keyboard mode saved and switched
// off, and its switches put under the process's control.

#include "vvtconsole.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "vconsolelogging.h"
#include "vlogging.h"
#include "vunixsignalwatch.h"
#include "vvtnumber.h"
#include "vvtrestore.h"

namespace {

// SIGHUP ends the application with the VT given back, unless the process
// was started to ignore it (nohup).
bool hangUpIgnored()
{
    // With no new action given, sigaction() only reads the current one.
    struct sigaction current {};
    return sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

std::unique_ptr<VVtConsole> VVtConsole::take(const VString &path)
{
    const bool controlling = path.isEmpty();
    const std::string node = controlling ? std::string("/dev/tty") : path.toLocal8Bit();
    // O_NOCTTY keeps the open from making this VT the process's controlling terminal.
    VFd fd = VFd::open(node.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (!fd.isValid()) {
        if (controlling)
            vErrnoWarning(errno, "evdevkeyboard: not taking a VT: the process has no controlling terminal");
        else
            vErrnoWarning(errno, "evdevkeyboard: not taking a VT: cannot open %s", node.c_str());
        return nullptr;
    }
    const int number = vtNumberOf(fd.get());
    if (number == 0) {
        if (controlling)
            vWarning("evdevkeyboard: not taking a VT: the controlling terminal is not a VT");
        else
            vWarning("evdevkeyboard: not taking a VT: %s is not a VT", node.c_str());
        return nullptr;
    }
    // An armed restore marks a VT as held. This is checked before anything on the new VT is
    // changed, so a refusal leaves nothing to undo.
    if (VVtRestore::isArmed()) {
        vWarning("evdevkeyboard: not taking a VT: the process holds one already");
        return nullptr;
    }
    int keyboardMode = 0;
    // Read before takeOver() sets K_OFF; read later, the mode to restore would be K_OFF itself.
    if (::ioctl(fd.get(), KDGKBMODE, &keyboardMode) < 0) {
        vErrnoWarning(errno, "evdevkeyboard: not taking a VT: VT %d tells no keyboard mode", number);
        return nullptr;
    }
    // A process started on a VT that is not on screen starts away.
    vt_stat state{};
    // When the state cannot be read, the VT counts as on screen.
    const bool active = ::ioctl(fd.get(), VT_GETSTATE, &state) < 0 || state.v_active == number;

    // The constructor is private, which std::make_unique could not call.
    std::unique_ptr<VVtConsole> console(new VVtConsole(std::move(fd), number, active));
    // On failure takeOver() has left the restore disarmed, so the destructor that runs here does
    // not touch the VT's modes, and only drops the signal watch.
    if (!console->takeOver(keyboardMode))
        return nullptr;
    return console;
}

bool VVtConsole::takeOver(int keyboardMode)
{
    // Watched before the VT is put under process control, so that no release is missed.
    std::vector<int> signals{ReleaseSignal, AcquireSignal};
    // An ignored SIGHUP is left out of the watch, so it stays ignored and hangUp() never runs.
    if (!hangUpIgnored())
        signals.push_back(SIGHUP);
    m_signals = std::make_unique<VUnixSignalWatch>(signals, [this](int signo) { signalSeen(signo); });
    if (!m_signals->isWatching())
        return false;  // warned
    // Armed before the first change to the VT, so that a crash between the two calls below still
    // brings the keyboard back.
    VVtRestore::arm(m_fd.get(), keyboardMode, m_number);

    if (::ioctl(m_fd.get(), KDSKBMODE, K_OFF) < 0) {
        const int error = errno;
        if (error == EPERM)
            vErrnoWarning(error,
                          "evdevkeyboard: not taking a VT: VT %d must be the controlling terminal of the process, "
                          "or the process needs CAP_SYS_TTY_CONFIG, to switch its keyboard off",
                          m_number);
        else
            vErrnoWarning(error, "evdevkeyboard: not taking a VT: VT %d does not let its keyboard be switched off",
                          m_number);
        // The keyboard mode was not changed, so there is nothing to restore, only the arming to
        // take back.
        VVtRestore::disarm();
        return false;
    }
    vt_mode process{};
    // From the moment this mode is set, a switch away waits until release() answers with
    // VT_RELDISP.
    process.mode = VT_PROCESS;
    process.relsig = ReleaseSignal;
    process.acqsig = AcquireSignal;
    if (::ioctl(m_fd.get(), VT_SETMODE, &process) < 0) {
        vErrnoWarning(errno, "evdevkeyboard: not taking a VT: VT %d does not let the process control its switches",
                      m_number);
        // The keyboard is already off at this point, so it must be switched back on before the
        // restore is disarmed.
        VVtRestore::restore();
        VVtRestore::disarm();
        return false;
    }
    vCDebug(consoleCategory()) << "Took VT" << m_number << "with keyboard mode" << keyboardMode
                               << (m_active ? "on screen" : "not on screen");
    return true;
}

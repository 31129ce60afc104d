/*
 * Carries out the VT's switches in both directions. Signals from the kernel come in through
 * signalSeen() and update m_active, while activate() only requests a switch, which the kernel then
 * announces with the release signal. Once hangUp() has set m_givenBack, the signal handlers and
 * activate() do nothing more.
 */
#include "vvtconsole.h"

#include <linux/vt.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "vconsolelogging.h"
#include "vcoreapplication.h"
#include "vlogging.h"
#include "vunixsignalwatch.h"
#include "vvtconsolelines.h"
#include "vvtneighbours.h"
#include "vvtrestore.h"

VVtConsole::VVtConsole(VFd fd, int number, bool active)
    : VObject(nullptr), m_fd(std::move(fd)), m_number(number), m_active(active)
{
}

VVtConsole::~VVtConsole()
{
    // Given back while the kernel still sends its signals here, so that
    // none arrives under the actions the signals had before.
    if (VVtRestore::isArmed()) {
        // After a SIGHUP the VT is restored already, and only the disarming is left.
        if (!m_givenBack)
            VVtRestore::restore();
        VVtRestore::disarm();
    }
    m_signals.reset();
}

void VVtConsole::signalSeen(int signo)
{
    if (signo == ReleaseSignal)
        release();
    else if (signo == AcquireSignal)
        acquire();
    else if (signo == SIGHUP)
        hangUp();
}

void VVtConsole::release()
{
    if (m_givenBack)
        return;
    // A release that comes while the VT is already away is still allowed, but released is not
    // emitted again.
    const bool wasActive = m_active;
    m_active = false;
    if (wasActive)
        released.emit();
    // The kernel switches only once the release is allowed.
    if (::ioctl(m_fd.get(), VT_RELDISP, 1) < 0)
        vCDebug(consoleCategory()) << "VT_RELDISP on VT" << m_number << "failed:" << std::strerror(errno);
    if (wasActive)
        vCDebug(consoleCategory()) << VVtConsoleLines::Released << m_number;
}

void VVtConsole::acquire()
{
    if (m_givenBack)
        return;
    (void)::ioctl(m_fd.get(), VT_RELDISP, VT_ACKACQ);
    // The acknowledgement above is sent even when the VT already counts as active; only the signal
    // to the receivers is left out.
    if (m_active)
        return;
    m_active = true;
    acquired.emit();
    vCDebug(consoleCategory()) << VVtConsoleLines::Acquired << m_number;
}

void VVtConsole::hangUp()
{
    if (m_givenBack)
        return;
    m_givenBack = true;
    VVtRestore::restore();
    vCDebug(consoleCategory()) << "Gave VT" << m_number << "back on SIGHUP";
    VCoreApplication::quit();
}

bool VVtConsole::readState(vt_stat &state) const
{
    if (::ioctl(m_fd.get(), VT_GETSTATE, &state) == 0)
        return true;
    vCDebug(consoleCategory()) << "VT_GETSTATE on VT" << m_number << "failed:" << std::strerror(errno);
    return false;
}

void VVtConsole::activate(int number)
{
    // This also drops the 0 that VVtNeighbours returns when no other VT is in use.
    if (m_givenBack || number < 1 || number > MAX_NR_CONSOLES || number == m_number)
        return;
    vCDebug(consoleCategory()) << "Switching from VT" << m_number << "to VT" << number;
    if (::ioctl(m_fd.get(), VT_ACTIVATE, number) < 0)
        vCDebug(consoleCategory()) << "VT_ACTIVATE" << number << "failed:" << std::strerror(errno);
}

void VVtConsole::activatePrevious()
{
    vt_stat state{};
    // Counted from the VT on screen, which need not be this one.
    if (readState(state))
        activate(VVtNeighbours::previous(state.v_active, state.v_state));
}

void VVtConsole::activateNext()
{
    vt_stat state{};
    if (readState(state))
        activate(VVtNeighbours::next(state.v_active, state.v_state));
}

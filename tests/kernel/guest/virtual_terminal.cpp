/*
 * Opens a VT and wraps the terminal calls that read or change its input queue, keyboard mode and
 * switching, and that tell which VT is on screen. The constructor sets raw mode and empties the
 * queue, so pendingInput counts from that moment. A query that fails answers nullopt, or 0 for the
 * active VT.
 */
#include "virtual_terminal.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "case_report.h"

VirtualTerminal::VirtualTerminal(const std::string &path, CaseReport &report)
    : m_path(path), m_fd(vOpenRetrying(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC))
{
    if (!m_fd.isValid()) {
        report.fail("cannot open " + path + ": " + std::strerror(errno));
        return;
    }
    termios raw{};
    if (tcgetattr(m_fd.get(), &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(m_fd.get(), TCSANOW, &raw);
    } else {
        // Only a note, since the keyboard mode and switching calls do not depend on raw mode.
        report.note(path + ": tcgetattr: " + std::strerror(errno));
    }
    discardInput();
}

std::optional<int> VirtualTerminal::pendingInput() const
{
    int count = 0;
    if (ioctl(m_fd.get(), FIONREAD, &count) < 0)
        return std::nullopt;
    return count;
}

void VirtualTerminal::discardInput()
{
    // TCIFLUSH drops input received but not read and leaves output alone.
    tcflush(m_fd.get(), TCIFLUSH);
}

std::optional<int> VirtualTerminal::keyboardMode() const
{
    int mode = 0;
    if (ioctl(m_fd.get(), KDGKBMODE, &mode) < 0)
        return std::nullopt;
    return mode;
}

bool VirtualTerminal::setKeyboardMode(int mode)
{
    return ioctl(m_fd.get(), KDSKBMODE, mode) == 0;
}

std::optional<int> VirtualTerminal::switchingMode() const
{
    vt_mode mode{};
    if (ioctl(m_fd.get(), VT_GETMODE, &mode) < 0)
        return std::nullopt;
    return int(mode.mode);
}

int VirtualTerminal::activeVt() const
{
    vt_stat state{};
    // VTs are numbered from 1, so 0 is free to mean failure.
    return ioctl(m_fd.get(), VT_GETSTATE, &state) == 0 ? int(state.v_active) : 0;
}

bool VirtualTerminal::activate(int number)
{
    // This only asks for the switch, which may finish later; waitActive tells when it has.
    return ioctl(m_fd.get(), VT_ACTIVATE, number) == 0;
}

bool VirtualTerminal::waitActive(int number, std::chrono::milliseconds timeout) const
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Polled because VT_WAITACTIVE has no timeout. The VT is checked before the deadline, so one
    // already on screen succeeds even with a timeout of 0, and a failed query counts as not there
    // yet.
    while (activeVt() != number) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string keyboardModeName(std::optional<int> mode)
{
    if (!mode)
        return "(query failed)";
    switch (*mode) {
    case K_RAW: return "K_RAW";
    case K_XLATE: return "K_XLATE";
    case K_MEDIUMRAW: return "K_MEDIUMRAW";
    case K_UNICODE: return "K_UNICODE";
    case K_OFF: return "K_OFF";
    default: return "mode " + std::to_string(*mode);
    }
}

#pragma once
// VirtualTerminal: the case's own look at a VT of the guest, beside the
// plugin's: the bytes that typing put in its input queue, its keyboard mode
// and how it switches, and which VT is on screen.
//
// The tty is opened without becoming anyone's controlling terminal and put
// into raw mode, so that every byte typed counts at once (in line mode the
// queue's count holds complete lines only).

#include <chrono>
#include <optional>
#include <string>

#include "vfd.h"

class CaseReport;

class VirtualTerminal {
public:
    // Opens path ("/dev/tty1"); invalid() on failure (reported). Opening a VT allocates it.
    VirtualTerminal(const std::string &path, CaseReport &report);

    bool valid() const { return m_fd.isValid(); }
    const std::string &path() const { return m_path; }

    // Bytes typed and not read (FIONREAD); nothing when the query fails.
    std::optional<int> pendingInput() const;
    // Drops what is queued.
    void discardInput();

    // KDGKBMODE: K_UNICODE, K_OFF ...; nothing when it fails.
    std::optional<int> keyboardMode() const;
    bool setKeyboardMode(int mode);
    // VT_GETMODE's mode: VT_AUTO or VT_PROCESS; nothing when it fails.
    std::optional<int> switchingMode() const;
    // VT_GETSTATE's active VT; 0 when it fails.
    int activeVt() const;
    // VT_ACTIVATE, as chvt does from outside; false when refused.
    bool activate(int number);
    // Until VT number is on screen, or the timeout.
    bool waitActive(int number, std::chrono::milliseconds timeout) const;

private:
    std::string m_path;
    VFd m_fd;
};

// The name of a keyboard mode, for messages: "K_OFF".
std::string keyboardModeName(std::optional<int> mode);

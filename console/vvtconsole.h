#pragma once
// VVtConsole: the VT (virtual terminal) the application runs on, taken for
// the keyboards of a keyboard manager (the parameter element "vt").
//
// While it is held, the VT's own keyboard is off (K_OFF: no key typed reaches
// the tty behind the application) and the VT switches under process control
// (VT_PROCESS): the kernel asks before it switches away, with ReleaseSignal,
// and tells when the VT is back, with AcquireSignal, both seen in the event
// loop. On a release, released is emitted (the keyboards let go of every key
// and post nothing while away), then the switch is allowed; on an acquire, it
// is acknowledged, then acquired is emitted. The console switches asked for
// on the keyboards (Ctrl+Alt+Fn and the previous and next combinations) are
// made here with VT_ACTIVATE.
//
// The keyboard mode found at the start and VT_AUTO come back when it goes,
// on SIGHUP (which also ends the application), and on a crash signal
// (VVtRestore). One per process.

#include <csignal>
#include <memory>

#include "vfd.h"
#include "vobject.h"
#include "vsignal.h"
#include "vstring.h"

class VUnixSignalWatch;
struct vt_stat;

class VVtConsole : public VObject {
    V_OBJECT(VVtConsole, VObject)
public:
    // What the kernel sends when the VT is to be switched away from, and when it is back.
    static constexpr int ReleaseSignal = SIGUSR1;
    static constexpr int AcquireSignal = SIGUSR2;

    // The VT at path (any node of one: /dev/tty2, /dev/tty0, /dev/console), or
    // the process's controlling terminal when path is empty. Null, after one
    // warning that says why, when it is no VT or cannot be taken.
    static std::unique_ptr<VVtConsole> take(const VString &path);
    ~VVtConsole() override;

    // 1 for /dev/tty1.
    int number() const { return m_number; }
    // Whether the VT is on screen: false from a release until the next acquire.
    bool isActive() const { return m_active; }

    // Switches to VT number, unless that is this one.
    void activate(int number);
    // To the VT in use before or after the active one, wrapping round (VVtNeighbours).
    void activatePrevious();
    void activateNext();

    VSignal<> released;
    VSignal<> acquired;

private:
    VVtConsole(VFd fd, int number, bool active);
    // The VT's mode set up once the restore is armed; false (warned) when the kernel refuses.
    bool takeOver(int keyboardMode);
    void signalSeen(int signo);
    void release();
    void acquire();
    // SIGHUP: the VT is given back at once, and the application asked to quit.
    void hangUp();
    bool readState(vt_stat &state) const;

    VFd m_fd;
    int m_number;
    bool m_active;
    bool m_givenBack = false;
    std::unique_ptr<VUnixSignalWatch> m_signals;
};

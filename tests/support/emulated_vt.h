#pragma once
// EmulatedVt: a VT's node in an EmulatedTestbed, answering as the kernel's VT
// driver does the ioctls of a process that takes its VT:
//   - TIOCGDEV: the node's device number (4:N for VT N; a description may
//     give any other, a serial line's 4:64 or a pty's 136:0, to be no VT);
//   - KDGKBMODE, KDSKBMODE: the VT's keyboard mode;
//   - VT_GETMODE, VT_SETMODE: VT_AUTO or VT_PROCESS with its signals;
//   - VT_GETSTATE: the active VT and the mask of the VTs in use;
//   - VT_ACTIVATE: a switch, as below; VT_RELDISP: 1 lets a pending switch
//     away go on, VT_ACKACQ acknowledges a switch back.
// A switch away from this VT while it is under VT_PROCESS sends the release
// signal to the process and waits for VT_RELDISP 1; a switch back to it sends
// the acquire signal. Under VT_AUTO a switch happens at once. KDSKBMODE,
// VT_SETMODE, VT_ACTIVATE and VT_RELDISP may be refused with EPERM, as the
// kernel refuses them to a process whose controlling terminal the VT is not.
//
// The handlers run on umockdev's thread, as for EmulatedDevice; what they
// keep is guarded by a mutex. Signals go to the whole test process (kill), so
// the kernel may run their handlers on either thread, or to the child process
// that holds the VT (sendSignalsTo).

#include <linux/kd.h>

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class EmulatedTestbed;

struct EmulatedVtDescription {
    int number = 1;                   // the VT the node is: /dev/tty1
    unsigned major = 4, minor = 1;    // TIOCGDEV; 4:number for a VT
    int active = 1;                   // the VT on screen at first
    int keyboardMode = K_UNICODE;     // as a VT of a UTF-8 console starts
    std::vector<int> inUse{1, 2, 3};  // VT_GETSTATE's mask (tty0 is always in it)
};

class EmulatedVt {
public:
    // Adds /dev/<name> ("tty1"; "tty" stands for the controlling terminal).
    EmulatedVt(EmulatedTestbed &testbed, std::string_view name, const EmulatedVtDescription &description = {});
    ~EmulatedVt();
    EmulatedVt(const EmulatedVt &) = delete;
    EmulatedVt &operator=(const EmulatedVt &) = delete;

    const std::string &path() const { return m_path; }

    // A switch to VT number asked for elsewhere (chvt, a display manager), as
    // VT_ACTIVATE on another descriptor makes it.
    void switchTo(int number);
    // From now on the setting ioctls are refused with EPERM.
    void refuseSettings();
    // The release and acquire signals go to pid (a child that took the VT) instead of this process.
    void sendSignalsTo(pid_t pid);

    int keyboardMode() const;
    int vtMode() const;  // VT_AUTO or VT_PROCESS
    int releaseSignal() const;
    int acquireSignal() const;
    int activeVt() const;
    // A switch away waits for VT_RELDISP.
    bool switchPending() const;
    // VT_ACTIVATE arguments, in call order.
    std::vector<int> activations() const;
    // VT_RELDISP arguments, in call order.
    std::vector<int> releaseAnswers() const;
    // Every ioctl request, in call order.
    std::vector<unsigned long> requests() const;

    struct State;

private:
    EmulatedTestbed &m_testbed;
    std::string m_path;
    std::unique_ptr<State> m_state;
    void *m_handler = nullptr;  // UMockdevIoctlBase
};

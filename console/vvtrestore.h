#pragma once
// VVtRestore: the VT the process has taken, and how to give it back, in a
// form a signal handler can use.
//
// A VT left with its keyboard off (K_OFF) and under process control
// (VT_PROCESS) is a dead console: nothing typed reaches it and the kernel
// switches away from it on no key. So its keyboard mode and VT_AUTO are put
// back however the process ends: by the VT's owner when it goes, on SIGHUP,
// and from the handlers of the crash signals (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL), which restore the VT with nothing but ioctl and open on
// saved values, put back the action the signal had before, and let the signal
// take its course. SIGKILL cannot be caught: `keyview --restore-vt` mends the
// VT afterwards (doc/console.md).
//
// One VT per process: the state is the process's, not an object's.

namespace VVtRestore {

// Saves what restore() puts back on VT number (open on fd, which must stay
// open until disarm()) and installs the crash handlers. False, changing
// nothing, when a VT is held already.
bool arm(int fd, int keyboardMode, int number);
// Whether a VT is held.
bool isArmed();
// Puts back the saved keyboard mode and VT_AUTO on the VT held, through its
// descriptor or, when that fails (a tty hung up), through its node opened
// anew. Async-signal-safe; does nothing when no VT is held. True when both took.
bool restore();
// Forgets the VT and puts back the crash signals' earlier actions.
void disarm();

} // namespace VVtRestore

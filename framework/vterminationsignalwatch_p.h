#pragma once
// VTerminationSignalWatch: SIGINT and SIGTERM seen by the event loop, while the
// application object lives (or for the length of one exec() without one).
//
// The handlers only write the signal number into a non-blocking self-pipe; a
// read notifier on the other end reports it between dispatches, so the loop
// ends and the caller's objects are destroyed normally. Whichever thread the
// kernel picks to run the handler (other threads may exist, umockdev's for
// one), the byte reaches the loop. The previous handlers come back afterwards.

#include <csignal>
#include <memory>

#include "vfd.h"

class VSocketNotifier;

class VTerminationSignalWatch {
public:
    // seen(signo) runs from the event loop for every signal caught.
    explicit VTerminationSignalWatch(void (*seen)(int signo));
    ~VTerminationSignalWatch();
    VTerminationSignalWatch(const VTerminationSignalWatch &) = delete;
    VTerminationSignalWatch &operator=(const VTerminationSignalWatch &) = delete;

private:
    VFd m_readEnd;
    VFd m_writeEnd;  // published to the handlers while the watch exists
    std::unique_ptr<VSocketNotifier> m_notifier;
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};

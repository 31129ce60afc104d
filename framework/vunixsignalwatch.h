#pragma once
// VUnixSignalWatch: process signals seen by the event loop.
//
// While a watch lives, each of its signals is caught by a handler that only
// writes the signal's number into the watch's non-blocking self-pipe; a read
// notifier on the other end hands the numbers to seen(), in the order they
// came, between dispatches. Whichever thread the kernel picks to run the
// handler (other threads may exist, umockdev's for one), the byte reaches the
// loop. A signal that comes again before its handler has run is told once, as
// the kernel merges pending signals of one number.
//
// One watch hears a signal at a time: a newer watch of the same signal takes
// it over and the older one hears it again once the newer goes, so watches
// of one signal end in the reverse order of their making. When a watch goes,
// the actions its signals had before come back.

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include "vfd.h"

class VSocketNotifier;

class VUnixSignalWatch {
public:
    // seen(signo) runs from the event loop for every signal caught; it may
    // destroy the watch. Without a pipe (a warning says why) nothing is watched.
    VUnixSignalWatch(const std::vector<int> &signals, std::function<void(int signo)> seen);
    ~VUnixSignalWatch();
    VUnixSignalWatch(const VUnixSignalWatch &) = delete;
    VUnixSignalWatch &operator=(const VUnixSignalWatch &) = delete;

    bool isWatching() const { return m_readEnd.isValid(); }

private:
    // What a watched signal had before this watch took it.
    struct Taken {
        int signo;
        struct sigaction previousAction;
        int previousPipe;  // the pipe of the watch that heard it before, or -1
    };

    void readSignals(int fd);

    VFd m_readEnd;
    VFd m_writeEnd;  // published to the handlers while the watch exists
    std::unique_ptr<VSocketNotifier> m_notifier;
    std::vector<Taken> m_taken;
    std::function<void(int)> m_seen;
    std::shared_ptr<bool> m_alive;  // false once destroyed, for a seen() that destroys it
};

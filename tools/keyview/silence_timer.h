#pragma once
// SilenceTimer: ends the event loop once nothing has happened for a while.
//
// A timerfd watched by a notifier; every record the framework hands over
// (key, modifiers, count, quit) starts the wait anew. On expiry it asks the
// loop to end with VCoreApplication::exit(0), which, unlike quit(), is no
// quit request of the application.

#include <memory>

#include "vfd.h"
#include "vframeworkqueue.h"
#include "vsocketnotifier.h"

class SilenceTimer : public VFrameworkReceiver {
public:
    explicit SilenceTimer(int milliseconds);
    SilenceTimer(const SilenceTimer &) = delete;
    SilenceTimer &operator=(const SilenceTimer &) = delete;

    bool isValid() const { return m_fd.isValid(); }

    void keyEvent(const VKeyEventRecord &) override { restart(); }
    void keyboardModifiersChanged(uint32_t) override { restart(); }
    void deviceCountChanged(int, int) override { restart(); }
    void quitRequested() override { restart(); }

private:
    void restart();
    void expired();

    int m_milliseconds;
    VFd m_fd;
    std::unique_ptr<VSocketNotifier> m_notifier;  // destroyed before the descriptor closes
};

#pragma once
// SilenceTimer: ends the event loop once nothing has happened for a while.
//
// A timerfd watched by a notifier; every batch of records the framework hands
// over (keys, modifiers, counts, quit) starts the wait anew, from the moment
// the loop is about to wait after it (one timer call per batch, not per
// record). On expiry it asks the loop to end with
// VCoreApplication::exit(0), which, unlike quit(), is no quit request of the
// application.

#include <memory>

#include "vfd.h"
#include "vframeworkqueue.h"
#include "vsignal.h"
#include "vsocketnotifier.h"

class SilenceTimer : public VFrameworkReceiver {
public:
    explicit SilenceTimer(int milliseconds);
    SilenceTimer(const SilenceTimer &) = delete;
    SilenceTimer &operator=(const SilenceTimer &) = delete;

    bool isValid() const { return m_fd.isValid(); }

    ~SilenceTimer() override;

    void records(const VFrameworkBatch &) override { m_heard = true; }

private:
    void restart();
    void expired();

    int m_milliseconds;
    bool m_heard = false;  // a record since the timer was last started
    VFd m_fd;
    std::unique_ptr<VSocketNotifier> m_notifier;  // destroyed before the descriptor closes
    VConnection m_aboutToWait;
};

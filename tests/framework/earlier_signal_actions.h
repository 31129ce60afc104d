#pragma once
// A counting action installed for some signals while a test runs, and the actions that were there put back
// after. A signal watch must keep signals from the action it found, and put that action back when it goes:
// the count and sa_handler show both.

#include <signal.h>

#include <utility>
#include <vector>

extern "C" inline void countEarlierSignalAction(int);

class EarlierSignalActions {
public:
    explicit EarlierSignalActions(std::vector<int> signals) : m_signals(std::move(signals))
    {
        s_calls = 0;
        struct sigaction action {};
        action.sa_handler = countEarlierSignalAction;
        sigemptyset(&action.sa_mask);
        for (const int signo : m_signals) {
            m_saved.emplace_back();
            sigaction(signo, &action, &m_saved.back());
        }
    }
    ~EarlierSignalActions()
    {
        for (size_t i = 0; i < m_signals.size(); ++i)
            sigaction(m_signals[i], &m_saved[i], nullptr);
    }
    EarlierSignalActions(const EarlierSignalActions &) = delete;
    EarlierSignalActions &operator=(const EarlierSignalActions &) = delete;

    // How often the counting action ran since this was made.
    static int calls() { return s_calls; }
    static bool isInstalledFor(int signo)
    {
        struct sigaction now {};
        sigaction(signo, nullptr, &now);
        return now.sa_handler == countEarlierSignalAction;
    }

private:
    friend void countEarlierSignalAction(int);
    static inline volatile sig_atomic_t s_calls = 0;

    std::vector<int> m_signals;
    std::vector<struct sigaction> m_saved;
};

extern "C" inline void countEarlierSignalAction(int)
{
    EarlierSignalActions::s_calls = EarlierSignalActions::s_calls + 1;
}

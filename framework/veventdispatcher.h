#pragma once
// VEventDispatcher: one per thread, an epoll set over real descriptors plus a
// queue of posted calls that other threads can fill (woken through an eventfd).
//
// One dispatch: wait for readiness (or a posted call, or the time-out), call the
// notifiers that are ready, run the posted calls, then hand the queued framework
// events to their receivers (VFrameworkQueue). A notifier destroyed during the
// dispatch, its own activation included, is never touched again: ready entries
// are looked up by registration number, not kept as pointers.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class VSocketNotifier;

class VEventDispatcher {
public:
    // The dispatcher of the calling thread (created on first use).
    static VEventDispatcher *current();
    // The dispatcher of another thread, created if that thread has none yet.
    static VEventDispatcher *forThread(std::thread::id thread);
    // The thread that loaded the framework; its dispatches also hand the
    // framework queue to the receivers.
    static std::thread::id mainThread();

    ~VEventDispatcher();
    VEventDispatcher(const VEventDispatcher &) = delete;
    VEventDispatcher &operator=(const VEventDispatcher &) = delete;

    // Runs one dispatch, waiting at most timeoutMs (-1 forever, 0 not at all).
    // Returns true when anything was dispatched.
    bool processEvents(int timeoutMs);

    // Thread-safe: queues call to run on this dispatcher's thread.
    void post(std::function<void()> call);

    // Makes the current or next wait return at once (thread-safe).
    void wakeUp();

    // For VSocketNotifier.
    uint64_t registerNotifier(VSocketNotifier *notifier);
    void unregisterNotifier(uint64_t id);
    void updateNotifier(uint64_t id);

    // Runs posted calls and flushes the framework queue without waiting.
    void runPosted();

private:
    struct Registration {
        VSocketNotifier *notifier;
        bool watched;  // in the epoll set (enabled notifiers only)
    };
    friend struct VEventDispatcherRegistry;
    explicit VEventDispatcher(std::thread::id thread);
    bool watch(uint64_t id, Registration &registration);
    void unwatch(Registration &registration);
    bool hasPosted();
    bool runPostedCalls();
    void drainWakeUp();

    std::thread::id m_thread;
    int m_epoll = -1;
    int m_wake = -1;
    uint64_t m_nextId = 1;  // 0 marks the wake-up descriptor; ids are never reused
    std::unordered_map<uint64_t, Registration> m_notifiers;
    std::mutex m_postedMutex;
    std::vector<std::function<void()>> m_posted;
    std::atomic<bool> m_havePosted{false};  // m_posted is not empty; written under the mutex
    // Swapped with m_posted so that both keep their storage; a nested dispatch
    // from inside a posted call uses a local list instead.
    std::vector<std::function<void()>> m_running;
    bool m_runningPosted = false;
};

#pragma once
// VEventDispatcher: the process's one event loop, an epoll set over the
// descriptors of the enabled notifiers plus a list of posted calls.
//
// One dispatch: emit aboutToWait, wait for readiness (not at all when calls
// are posted or the hand-over has work, else up to the time-out), call the
// notifiers that are ready, then run the calls posted until then, in posting
// order, and last the hand-over (setHandOver: the framework's queue hands
// what its plugins told to its receivers). Calls posted while they run wait
// for the next dispatch. A notifier destroyed during the dispatch, its own
// activation included, is never touched again: ready entries are looked up
// by registration number, not kept as pointers: an index into a table and a
// use count, checked in two comparisons. Posting reuses the list's storage,
// and a captureless call does not allocate.
//
// The system has no threads, so nothing here is locked; a signal reaches the
// loop as a byte on a descriptor (see VUnixSignalWatch).

#include <cstdint>
#include <functional>
#include <vector>

#include "vfd.h"
#include "vsignal.h"

class VSocketNotifier;

class VEventDispatcher {
public:
    // The dispatcher, created on first use and never destroyed: posted calls
    // and notifiers may still refer to it while statics wind down.
    static VEventDispatcher *instance();

    VEventDispatcher(const VEventDispatcher &) = delete;
    VEventDispatcher &operator=(const VEventDispatcher &) = delete;

    // Runs one dispatch, waiting at most timeoutMs (-1 forever, 0 not at all).
    // Returns true when anything was dispatched.
    bool processEvents(int timeoutMs);

    // Queues call to run after the notifiers of the current or next dispatch.
    void post(std::function<void()> call);

    // Runs the posted calls, then the hand-over, without waiting; returns
    // true when either did anything. (The end of every dispatch.)
    bool runPosted()
    {
        bool ran = false;
        if (!m_posted.empty()) [[unlikely]] {
            runPostedCalls();
            ran = true;
        }
        if (m_handOver && m_handOver())
            ran = true;
        return ran;
    }

    // The work that ends every dispatch: waiting() says whether it has any
    // (then the dispatch does not block), run() does it and says whether it
    // did anything. One at a time; the framework queue sets it when it
    // first holds a record.
    void setHandOver(bool (*waiting)(), bool (*run)());

    // Emitted at the start of every dispatch, before its wait, whether or not
    // that wait will block: what the last dispatch left to do in one go (say,
    // output held back) can be done here, before the loop may sleep. Calls
    // posted from a slot run in this dispatch.
    VSignal<> aboutToWait;

    // For VSocketNotifier.
    uint64_t registerNotifier(VSocketNotifier *notifier);
    void unregisterNotifier(uint64_t id);
    void updateNotifier(uint64_t id);

private:
    // A notifier's id: its index in m_notifiers in the low 32 bits, and above
    // them the number of registrations that index has had, so that the id of
    // an earlier registration matches nothing (0 is none).
    struct Registration {
        uint64_t id = 0;  // 0 while the entry is free
        VSocketNotifier *notifier = nullptr;
    };
    // The rest of an entry, kept apart so that a lookup reads 16-byte entries.
    struct EntryState {
        uint32_t uses = 0;     // registrations the entry has had
        bool watched = false;  // in the epoll set (enabled notifiers only)
    };
    VEventDispatcher();
    static VEventDispatcher *create();
    Registration *find(uint64_t id)
    {
        const uint32_t index = uint32_t(id);
        if (index >= m_notifiers.size() || m_notifiers[index].id != id)
            return nullptr;
        return &m_notifiers[index];
    }
    EntryState &stateOf(const Registration &registration)
    {
        return m_states[size_t(&registration - m_notifiers.data())];
    }
    void runPostedCalls();
    bool watch(Registration &registration);
    void unwatch(Registration &registration);

    VFd m_epoll;
    std::vector<Registration> m_notifiers;
    std::vector<EntryState> m_states;  // beside m_notifiers, index for index
    std::vector<uint32_t> m_freeEntries;
    bool (*m_handOverWaiting)() = nullptr;
    bool (*m_handOver)() = nullptr;
    std::vector<std::function<void()>> m_posted;
    // Swapped with m_posted so that both keep their storage; a nested dispatch
    // from inside a posted call uses a local list instead.
    std::vector<std::function<void()>> m_running;
    bool m_runningPosted = false;
};

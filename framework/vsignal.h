#pragma once
// VSignal<Args...>: typed signals with automatic, direct and queued connections.
//
// A connection names a receiver object; it is dropped when the receiver is
// destroyed. Automatic connections call the slot directly when the signal is
// emitted on the receiver's thread and otherwise queue the call, with copies
// of the arguments, through the receiver thread's event dispatcher.
//
// Emitting does not allocate: slots are visited by index, slots connected
// during an emission wait for the next one, and slots disconnected during an
// emission are skipped and swept away when the outermost emission ends.
// A callable connected without a context object is always called directly
// and stays connected as long as the signal exists.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class VObject;
namespace vdetail {
// Shared by an object and the guarded pointers and connections that watch it;
// object turns null when the object is destroyed. Atomic because a cross-thread
// emission looks at it from the emitting thread.
struct VObjectGuard {
    explicit VObjectGuard(VObject *o) : object(o) {}
    std::atomic<VObject *> object;
};
// Runs call on the event loop of thread (defined with the event dispatcher).
void postToThread(std::thread::id thread, std::function<void()> call);
std::shared_ptr<VObjectGuard> guardOf(const VObject *object);
std::thread::id threadOf(const VObject *object);
} // namespace vdetail

enum class VConnectionType { Auto, Direct, Queued };

// Handle of one connection; disconnect() is safe after the signal or the receiver is gone.
class VConnection {
public:
    VConnection() = default;
    void disconnect()
    {
        if (auto alive = m_alive.lock())
            *alive = false;
    }
    bool isConnected() const
    {
        auto alive = m_alive.lock();
        return alive && *alive;
    }

private:
    template <class...>
    friend class VSignal;
    explicit VConnection(std::weak_ptr<std::atomic<bool>> alive) : m_alive(std::move(alive)) {}
    std::weak_ptr<std::atomic<bool>> m_alive;
};

template <class... Args>
class VSignal {
public:
    VSignal() = default;
    VSignal(const VSignal &) = delete;
    VSignal &operator=(const VSignal &) = delete;
    ~VSignal()
    {
        for (auto &slot : m_slots)
            *slot->alive = false;
        if (m_deleted)
            *m_deleted = true;
    }

    // Connects a member function of receiver; the slot may take fewer arguments than the signal.
    template <class R, class Ret, class... SlotArgs>
    VConnection connect(R *receiver, Ret (R::*member)(SlotArgs...), VConnectionType type = VConnectionType::Auto)
    {
        static_assert(sizeof...(SlotArgs) <= sizeof...(Args), "slot takes more arguments than the signal has");
        return connect(static_cast<const VObject *>(receiver),
                       [receiver, member](Args... args) { invokePrefix<sizeof...(SlotArgs)>(receiver, member, args...); },
                       type);
    }

    // Connects a callable that lives as long as context does.
    template <class F>
        requires std::is_invocable_v<F &, Args...>
    VConnection connect(const VObject *context, F &&function, VConnectionType type = VConnectionType::Auto)
    {
        auto slot = std::make_shared<Slot>();
        slot->guard = vdetail::guardOf(context);
        slot->thread = vdetail::threadOf(context);
        slot->type = context ? type : VConnectionType::Direct;
        slot->function = std::function<void(Args...)>(std::forward<F>(function));
        slot->alive = std::make_shared<std::atomic<bool>>(true);
        if (!m_deleted)
            m_deleted = std::make_shared<bool>(false);
        m_slots.push_back(slot);
        return VConnection{slot->alive};
    }

    void disconnectAll()
    {
        for (auto &slot : m_slots)
            *slot->alive = false;
        if (m_emitting == 0)
            m_slots.clear();
    }

    // Calls or queues every connected slot. The signal (and its owner) may be
    // destroyed by a slot; the emission then ends at once.
    void emit(Args... args)
    {
        if (m_slots.empty())
            return;
        std::shared_ptr<bool> deleted = m_deleted;
        ++m_emitting;
        const size_t count = m_slots.size();
        for (size_t i = 0; i < count; ++i) {
            std::shared_ptr<Slot> slot = m_slots[i];
            if (!slot->connected())
                continue;
            const bool direct = slot->type == VConnectionType::Direct
                || (slot->type == VConnectionType::Auto && slot->thread == std::this_thread::get_id());
            if (direct) {
                slot->function(args...);
                if (*deleted)
                    return;
            } else {
                vdetail::postToThread(slot->thread,
                                      [slot, tuple = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
                                          if (slot->connected())
                                              std::apply(slot->function, tuple);
                                      });
            }
        }
        if (--m_emitting == 0)
            sweep();
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Slot {
        std::shared_ptr<vdetail::VObjectGuard> guard;
        std::thread::id thread;
        VConnectionType type = VConnectionType::Auto;
        std::function<void(Args...)> function;
        std::shared_ptr<std::atomic<bool>> alive;
        // Still wanted: not disconnected, and its context (if any) not destroyed.
        bool connected() const { return *alive && (!guard || guard->object); }
    };

    template <size_t N, class R, class M, class... A>
    static void invokePrefix(R *receiver, M member, A &...args)
    {
        auto all = std::forward_as_tuple(args...);
        [&]<size_t... I>(std::index_sequence<I...>) { (receiver->*member)(std::get<I>(all)...); }(
            std::make_index_sequence<N>());
    }

    void sweep()
    {
        std::erase_if(m_slots, [](const std::shared_ptr<Slot> &s) { return !s->connected(); });
    }

    std::vector<std::shared_ptr<Slot>> m_slots;
    std::shared_ptr<bool> m_deleted;
    int m_emitting = 0;
};

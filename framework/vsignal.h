#pragma once
// VSignal<Args...>: typed signals whose slots are called directly, in the
// order they were connected.
//
// A connection names a receiver object; it is dropped when the receiver is
// destroyed. A callable connected without a context object stays connected as
// long as the signal exists.
//
// Emitting does not allocate: slots are visited by index, slots connected
// during an emission wait for the next one, and slots disconnected during an
// emission are skipped and swept away when the outermost emission ends.

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class VObject;
namespace vdetail {
// Shared by an object and the guarded pointers and connections that watch it;
// object turns null when the object is destroyed.
struct VObjectGuard {
    explicit VObjectGuard(VObject *o) : object(o) {}
    VObject *object;
};
std::shared_ptr<VObjectGuard> guardOf(const VObject *object);
} // namespace vdetail

// Handle of one connection; disconnect() is safe after the signal or the receiver is gone.
class VConnection {
public:
    VConnection() = default;
    void disconnect()
    {
        if (auto alive = m_alive.lock())
            *alive = false;
    }
    // False once disconnected, once the signal is destroyed, or once the
    // receiver (the context object) is destroyed.
    bool isConnected() const
    {
        auto alive = m_alive.lock();
        if (!alive || !*alive)
            return false;
        if (!m_hasContext)
            return true;
        auto guard = m_context.lock();
        return guard && guard->object;
    }

private:
    template <class...>
    friend class VSignal;
    VConnection(std::weak_ptr<bool> alive, const std::shared_ptr<vdetail::VObjectGuard> &context)
        : m_alive(std::move(alive)), m_context(context), m_hasContext(context != nullptr)
    {
    }
    std::weak_ptr<bool> m_alive;
    std::weak_ptr<vdetail::VObjectGuard> m_context;
    bool m_hasContext = false;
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
    VConnection connect(R *receiver, Ret (R::*member)(SlotArgs...))
    {
        static_assert(sizeof...(SlotArgs) <= sizeof...(Args), "slot takes more arguments than the signal has");
        return connect(static_cast<const VObject *>(receiver), [receiver, member](Args... args) {
            invokePrefix<sizeof...(SlotArgs)>(receiver, member, args...);
        });
    }

    // Connects a callable that lives as long as context does.
    template <class F>
        requires std::is_invocable_v<F &, Args...>
    VConnection connect(const VObject *context, F &&function)
    {
        auto slot = std::make_shared<Slot>();
        slot->guard = vdetail::guardOf(context);
        slot->function = std::function<void(Args...)>(std::forward<F>(function));
        slot->alive = std::make_shared<bool>(true);
        if (!m_deleted)
            m_deleted = std::make_shared<bool>(false);
        m_slots.push_back(slot);
        return VConnection{slot->alive, slot->guard};
    }

    // Calls every connected slot. The signal (and its owner) may be destroyed
    // by a slot; the emission then ends at once.
    void emit(Args... args)
    {
        if (m_slots.empty())
            return;
        std::shared_ptr<bool> deleted = m_deleted;
        ++m_emitting;
        const size_t count = m_slots.size();
        for (size_t i = 0; i < count; ++i) {
            // Held while it runs: the slot may destroy the signal and its list.
            std::shared_ptr<Slot> slot = m_slots[i];
            if (!slot->connected())
                continue;
            slot->function(args...);
            if (*deleted)
                return;
        }
        if (--m_emitting == 0)
            sweep();
    }
    void operator()(Args... args) { emit(args...); }

private:
    struct Slot {
        std::shared_ptr<vdetail::VObjectGuard> guard;
        std::function<void(Args...)> function;
        std::shared_ptr<bool> alive;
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

#pragma once
// VSignal<Args...>: typed signals whose slots are called directly, in the
// order they were connected.
//
// A connection names a receiver object; it is dropped when the receiver is
// destroyed. A callable connected without a context object stays connected as
// long as the signal exists.
//
// Emitting does not allocate and counts no references: slots are visited by
// index, slots connected during an emission wait for the next one, and slots
// found disconnected are skipped and swept away when the outermost emission
// ends. A signal destroyed by one of its slots hands its slots to the
// outermost emission, which lets them go once the slot that runs returns.

#include <cstddef>
#include <cstring>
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
            slot->alive = false;
        if (m_emission) {
            Emission *outermost = m_emission;
            for (Emission *emission = m_emission; emission; emission = emission->outer) {
                emission->signalDestroyed = true;
                outermost = emission;
            }
            outermost->slotsLeft = new std::vector<std::shared_ptr<Slot>>(std::move(m_slots));
        }
    }

    // Connects a member function of receiver; the slot may take fewer arguments than the signal.
    template <class R, class Ret, class... SlotArgs>
    VConnection connect(R *receiver, Ret (R::*member)(SlotArgs...))
    {
        static_assert(sizeof...(SlotArgs) <= sizeof...(Args), "slot takes more arguments than the signal has");
        using Member = Ret (R::*)(SlotArgs...);
        static_assert(sizeof(Member) <= sizeof(Slot::member), "a member function pointer that does not fit");
        auto slot = std::make_shared<Slot>();
        slot->receiver = receiver;
        std::memcpy(slot->member, &member, sizeof member);
        slot->call = [](const Slot &called, Args... args) {
            Member function;
            std::memcpy(&function, called.member, sizeof function);
            invokePrefix<sizeof...(SlotArgs)>(static_cast<R *>(called.receiver), function, args...);
        };
        return add(std::move(slot), static_cast<const VObject *>(receiver));
    }

    // Connects a callable that lives as long as context does.
    template <class F>
        requires std::is_invocable_v<F &, Args...>
    VConnection connect(const VObject *context, F &&function)
    {
        auto slot = std::make_shared<Slot>();
        slot->function = std::function<void(Args...)>(std::forward<F>(function));
        slot->call = [](const Slot &called, Args... args) { called.function(args...); };
        return add(std::move(slot), context);
    }

    // Calls every connected slot. The signal (and its owner) may be destroyed
    // by a slot; the emission then ends at once.
    void emit(Args... args)
    {
        if (m_slots.empty())
            return;
        const size_t count = m_slots.size();
        Emission emission{m_emission};
        m_emission = &emission;
        size_t i = 0;
        do {
            // On the heap: it stays where it is while slots are connected.
            Slot &slot = *m_slots[i];
            if (slot.connected()) [[likely]] {
                slot.call(slot, args...);
                if (emission.signalDestroyed) [[unlikely]] {
                    delete emission.slotsLeft;  // after the slot that destroyed the signal has returned
                    return;
                }
            } else {
                m_sweepWanted = true;
            }
        } while (++i < count);
        m_emission = emission.outer;
        if (m_sweepWanted && !m_emission) [[unlikely]]
            sweep();
    }
    void operator()(Args... args) { emit(args...); }

private:
    // One connection. A member function is called through call() from
    // receiver and member (the pointer's bytes), without a std::function.
    struct Slot {
        std::shared_ptr<vdetail::VObjectGuard> guard;
        void (*call)(const Slot &, Args...) = nullptr;
        void *receiver = nullptr;
        alignas(void *) unsigned char member[2 * sizeof(void *)] = {};
        std::function<void(Args...)> function;  // a callable's
        bool alive = true;  // VConnection watches it through the slot's own count
        // Still wanted: not disconnected, and its context (if any) not destroyed.
        bool connected() const { return alive && (!guard || guard->object); }
    };

    VConnection add(std::shared_ptr<Slot> slot, const VObject *context)
    {
        slot->guard = vdetail::guardOf(context);
        std::shared_ptr<bool> alive(slot, &slot->alive);
        VConnection connection{alive, slot->guard};
        m_slots.push_back(std::move(slot));
        return connection;
    }

    template <size_t N, class R, class M, class... A>
    static void invokePrefix(R *receiver, M member, A &...args)
    {
        auto all = std::forward_as_tuple(args...);
        [&]<size_t... I>(std::index_sequence<I...>) { (receiver->*member)(std::get<I>(all)...); }(
            std::make_index_sequence<N>());
    }

    // One emission that runs, on its stack; emissions nested in its slots
    // point to it.
    struct Emission {
        Emission *outer;
        bool signalDestroyed = false;
        // The slots of a signal destroyed during the emission, on the
        // outermost one, which deletes them.
        std::vector<std::shared_ptr<Slot>> *slotsLeft = nullptr;
    };

    void sweep()
    {
        m_sweepWanted = false;
        std::erase_if(m_slots, [](const std::shared_ptr<Slot> &s) { return !s->connected(); });
    }

    std::vector<std::shared_ptr<Slot>> m_slots;
    Emission *m_emission = nullptr;  // the innermost one running
    bool m_sweepWanted = false;      // a slot found disconnected waits to be swept
};

#pragma once
// VKeyState: what one keyboard remembers between two key events.
//
// A plain value: the translator reads and writes it on every key event, the
// keyboard handler gives it its first value and resets it whenever it installs
// tables, and a test or a fuzzer starts from any state with one designated
// initializer, e.g. {.locks = {Lock::Caps}, .composeEnabled = true}.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vkeymap.h"

struct VKeyState {
    // Where a dead-key or compose-key sequence stands.
    enum class ComposeState : int32_t {
        Idle,               // no sequence
        DeadKeyPending,     // deadUnicode waits for the next character
        ComposeKeyPressed,  // the next character may begin a compose record
    };

    // The lock keys, in the order of their framework key codes.
    enum class Lock : uint8_t { Caps, Num, Scroll };

    // Which locks are on, indexed by Lock; built from the list of those on.
    class Locks {
    public:
        constexpr Locks() = default;
        constexpr Locks(std::initializer_list<Lock> on)
        {
            for (const Lock lock : on)
                (*this)[lock] = true;
        }
        constexpr bool &operator[](Lock lock) { return m_on[size_t(lock)]; }
        constexpr bool operator[](Lock lock) const { return m_on[size_t(lock)]; }
        friend bool operator==(const Locks &, const Locks &) = default;

    private:
        std::array<bool, 3> m_on{};
    };

    // A key held down that switched groups (a GroupSwitch record's press):
    // its release and repeats belong to the switch, whatever is held by then.
    struct HeldSwitch {
        uint16_t keycode = 0;
        uint16_t special = 0;  // the record's VKeymap::GroupSwitchValue
        friend bool operator==(const HeldSwitch &, const HeldSwitch &) = default;
    };
    static constexpr size_t MaxHeldSwitches = 4;

    uint8_t modifierState = 0;  // the modifier bits (VKeymap::ModifierBit) of the modifier keys held down
    Locks locks = {};  // all off
    ComposeState composeState = ComposeState::Idle;
    uint16_t deadUnicode = VKeymap::NoCharacter;  // the pending character while DeadKeyPending
    bool languageLock = false;                    // every lookup inverts AltGr
    // The two options of the keyboard, kept when the rest is reset:
    bool noZap = false;           // the zap combination does not quit the application
    bool composeEnabled = false;  // dead keys and the compose key compose; while off they are ordinary keys
    // Layout groups, counted from 0 (the first layout). The active group is
    // lockedGroup plus heldGroupShift, modulo the keymap's group count.
    uint8_t lockedGroup = 0;     // the group the last lock switch chose
    uint8_t heldGroupShift = 0;  // what the SetWhileHeld keys down add
    uint8_t heldSwitchCount = 0;
    std::array<HeldSwitch, MaxHeldSwitches> heldSwitches{};  // the first heldSwitchCount are held

    friend bool operator==(const VKeyState &, const VKeyState &) = default;
};

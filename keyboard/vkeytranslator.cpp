#include "vkeytranslator.h"

#include <linux/input-event-codes.h>

#include <array>
#include <new>
#include <optional>

#include "vcoreapplication.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vinputlogging.h"
#include "vnamespace.h"
#include "vstring.h"
#include "vwindowsysteminterface.h"

using namespace VKeymap;
using ComposeState = VKeyState::ComposeState;
using Lock = VKeyState::Lock;

namespace {

// The text of key events without a character.
// (Not constinit: libstdc++ 12 strings are not constant-initialisable under clang.)
const VString noText;

// The framework flags that the modifier bits stand for; AltGr has none.
constexpr uint32_t modifierFlags(uint8_t bits)
{
    uint32_t flags = 0;
    if (bits & (ModShiftBit | ModShiftExtraBitA | ModShiftExtraBitB))
        flags |= Vt::ShiftModifier;
    if (bits & (ModControlBit | ModControlExtraBitA | ModControlExtraBitB))
        flags |= Vt::ControlModifier;
    if (bits & ModAltBit)
        flags |= Vt::AltModifier;
    return flags;
}

// The same for every combination, looked up twice per key event.
constexpr auto modifierFlagsTable = [] {
    std::array<uint32_t, 256> table{};
    for (unsigned bits = 0; bits < table.size(); ++bits)
        table[bits] = modifierFlags(uint8_t(bits));
    return table;
}();

uint32_t frameworkModifiers(uint8_t bits)
{
    return modifierFlagsTable[bits];
}

// The lock a framework key code stands for, if any: Caps, Num and Scroll Lock
// have consecutive codes in the order of Lock.
std::optional<Lock> lockOfKey(uint32_t key)
{
    if (key < Vt::Key_CapsLock || key > Vt::Key_ScrollLock)
        return std::nullopt;
    return Lock(key - Vt::Key_CapsLock);
}

// Flips a lock and tells which way it went.
VKeyTranslator::KeyAction flipLock(VKeyState::Locks &locks, Lock lock)
{
    static constexpr VKeyTranslator::KeyAction offAction[] = {VKeyTranslator::CapsOff, VKeyTranslator::NumOff,
                                                              VKeyTranslator::ScrollOff};
    static constexpr VKeyTranslator::KeyAction onAction[] = {VKeyTranslator::CapsOn, VKeyTranslator::NumOn,
                                                             VKeyTranslator::ScrollOn};
    const bool wasOn = locks[lock];
    locks[lock] = !wasOn;
    return wasOn ? offAction[size_t(lock)] : onAction[size_t(lock)];
}

VKeyTranslator::KeyAction systemRequest(uint16_t special)
{
    switch (special) {
    case SpecialConsoleNext:
        return VKeyTranslator::ConsoleNext;
    case SpecialConsolePrevious:
        return VKeyTranslator::ConsolePrevious;
    case SpecialReboot:
        return VKeyTranslator::RebootRequest;
    default:
        if (special >= SpecialConsoleFirst && special <= SpecialConsoleLast)
            return VKeyTranslator::KeyAction(VKeyTranslator::ConsoleSwitch + (special - SpecialConsoleFirst));
        return VKeyTranslator::NoAction;  // zap is handled by the caller; other values do nothing
    }
}

// A record that brings its own modifier flags gets none added; any other
// carries the flags of the modifiers held.
uint32_t withHeldFlags(uint32_t key, const KeymapEntry *withModifiers, uint8_t held)
{
    if (!(withModifiers && (withModifiers->key & Vt::KeyboardModifierMask)))
        key |= frameworkModifiers(held);
    return key;
}

// A modifier key holds the low bits of its special value while down.
bool holdsModifierBits(const KeymapEntry &entry)
{
    return (entry.flags & Modifier) && entry.special != 0;
}

void holdModifierBits(VKeyState &state, const KeymapEntry &entry, bool pressed)
{
    const uint8_t bits = uint8_t(entry.special & 0xff);
    if (pressed)
        state.modifierState |= bits;
    else
        state.modifierState &= uint8_t(~bits);
}

// Keys that are neither lock, system, compose nor dead keys, nor keys that
// may switch groups: they are posted, and modifier keys besides hold their
// bits. (GroupSwitch means nothing outside a keymap with groups, where the
// whole way types such a key as this one would.) A modifier record of a
// switch key (Shift, whose Alt record switches) is typed as any modifier's
// while no key is held as a switch: then nothing of its press, repeat or
// release belongs to a switch. The flags are tested once for ordinary keys.
bool isOrdinaryOrModifier(const KeymapEntry &entry, const VKeyState &state)
{
    if (entry.flags & (SystemKey | DeadKey | GroupSwitch)) [[unlikely]] {
        if ((entry.flags & (SystemKey | DeadKey | Modifier)) != Modifier || state.heldSwitchCount != 0)
            return false;
    }
    return !lockOfKey(entry.key) && entry.key != Vt::Key_Multi_key;
}

using HeldSwitch = VKeyState::HeldSwitch;

HeldSwitch *heldSwitchOf(VKeyState &state, uint16_t keycode)
{
    for (size_t i = 0; i < state.heldSwitchCount; ++i)
        if (state.heldSwitches[i].keycode == keycode)
            return &state.heldSwitches[i];
    return nullptr;
}

// The last held switch takes the place of the one let go, and its own is cleared.
void letGoHeldSwitch(VKeyState &state, HeldSwitch &held)
{
    HeldSwitch &last = state.heldSwitches[size_t(state.heldSwitchCount - 1)];
    held = last;
    last = {};
    --state.heldSwitchCount;
}

bool superHeld(const VKeyState &state)
{
    for (size_t i = 0; i < state.heldSwitchCount; ++i)
        if ((state.heldSwitches[i].special & GroupSwitchValue::KindMask) == GroupSwitchValue::HoldsSuper)
            return true;
    return false;
}

// Whether a GroupSwitch value switches (or holds Super) with the keys held now.
bool switchesNow(const VKeyState &state, uint16_t special)
{
    using namespace GroupSwitchValue;
    const uint16_t kind = special & KindMask;
    if (kind != LockNext && kind != SetWhileHeld && kind != HoldsSuper)
        return false;
    return !(special & OnlyWithSuper) || superHeld(state);
}

} // namespace

uint32_t VKeyTranslator::keypadNavigationKey(uint16_t keycode)
{
    switch (keycode) {
    case KEY_KP7: return Vt::Key_Home;
    case KEY_KP8: return Vt::Key_Up;
    case KEY_KP9: return Vt::Key_PageUp;
    case KEY_KP4: return Vt::Key_Left;
    case KEY_KP5: return Vt::Key_Clear;
    case KEY_KP6: return Vt::Key_Right;
    case KEY_KP1: return Vt::Key_End;
    case KEY_KP2: return Vt::Key_Down;
    case KEY_KP3: return Vt::Key_PageDown;
    case KEY_KP0: return Vt::Key_Insert;
    case KEY_KPDOT: return Vt::Key_Delete;
    default: return 0;
    }
}

VKeyTranslator::VKeyTranslator(const VKeyState &state)
    : keyState(state),
      m_trace(&keymapCategory()),
      m_inputDeviceManager(VGuiApplicationPrivate::inputDeviceManager()),
      m_index(&VKeymapIndex::builtin()),
      m_compose(builtinComposeTable, BuiltinComposeTableSize)
{
}

bool VKeyTranslator::isModifierKey(uint16_t keycode) const
{
    const int32_t plain = m_index->find(keycode, 0, false, false).plain;
    return plain >= 0 && (m_index->keymap()[plain].flags & Modifier);
}

void VKeyTranslator::useBuiltinTables()
{
    m_index = &VKeymapIndex::builtin();
    m_otherIndex.reset();
    m_groups.clear();
    m_compose = VKeyCompose(builtinComposeTable, BuiltinComposeTableSize);
}

bool VKeyTranslator::fallBackForWantOfMemory(int32_t records)
{
    vWarning("Not enough memory to index a keymap of %d records: typing with the built-in keymap", records);
    useBuiltinTables();
    return false;
}

bool VKeyTranslator::setTables(const KeymapEntry *keymap, int32_t keymapSize, const ComposeEntry *composeTable,
                               int32_t composeTableSize)
{
    // The index costs some hundred bytes a record: where even that cannot be
    // had, the keyboard types with the built-in tables rather than not at all.
    m_groups.clear();
    try {
        m_index = &m_otherIndex.emplace(keymap, keymapSize);
    } catch (const std::bad_alloc &) {
        return fallBackForWantOfMemory(keymapSize);
    }
    m_compose = VKeyCompose(composeTable, composeTableSize);
    return true;
}

bool VKeyTranslator::setGroupTables(std::span<const GroupTable> groups, const ComposeEntry *composeTable,
                                    int32_t composeTableSize)
{
    if (groups.empty())
        return setTables(nullptr, 0, composeTable, composeTableSize);
    // The indexes stay where they are built: m_index points into the vector.
    m_groups.clear();
    int32_t records = 0;
    try {
        m_groups.reserve(groups.size());
        for (const GroupTable &group : groups) {
            records += group.size;
            m_groups.emplace_back(group.keymap, group.size);
        }
    } catch (const std::bad_alloc &) {
        return fallBackForWantOfMemory(records);
    }
    m_otherIndex.reset();
    m_compose = VKeyCompose(composeTable, composeTableSize);
    m_index = &m_groups[activeGroup()];
    return true;
}

bool VKeyTranslator::setTables(const VKeymapFileContents &contents)
{
    const int32_t composeCount = contents.composeTable ? int32_t(contents.composeCount) : 0;
    if (contents.groups.empty())
        return setTables(contents.keymap.get(), int32_t(contents.keymapCount), contents.composeTable.get(),
                         composeCount);
    return setGroupTables(groupTablesOf(contents.keymap.get(), contents.groups), contents.composeTable.get(),
                          composeCount);
}

std::vector<VKeyTranslator::GroupTable> VKeyTranslator::groupTablesOf(const VKeymap::KeymapEntry *keymap,
                                                                      std::span<const VKeymapFileGroup> groups)
{
    std::vector<GroupTable> tables;
    for (const VKeymapFileGroup &group : groups) {
        tables.push_back({keymap, int32_t(group.count)});
        keymap += group.count;
    }
    return tables;
}

uint8_t VKeyTranslator::activeGroup() const
{
    if (m_groups.empty())
        return 0;
    return uint8_t((unsigned(keyState.lockedGroup) + keyState.heldGroupShift) % m_groups.size());
}

void VKeyTranslator::setKeyState(const VKeyState &state)
{
    keyState = state;
    if (!m_groups.empty())
        m_index = &m_groups[activeGroup()];
}

VKeyTranslator::KeyAction VKeyTranslator::followActiveGroup(uint8_t before)
{
    const uint8_t now = activeGroup();
    m_index = &m_groups[now];
    return now == before ? NoAction : KeyAction(GroupChanged + now);
}

void VKeyTranslator::deliverKey(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed,
                                bool autorepeat)
{
    post(keycode, unicode, key, modifiers, pressed, autorepeat);
}

[[gnu::always_inline]] inline void VKeyTranslator::post(uint16_t keycode, uint16_t unicode, uint32_t key,
                                                        uint32_t modifiers, bool pressed, bool autorepeat)
{
    if (!autorepeat)
        m_inputDeviceManager->setKeyboardModifiers(frameworkModifiers(keyState.modifierState));

    // A one-character text lives inside the string object: no allocation per
    // key, and m_text keeps one unit once it has one (setting it stays cheap).
    if (unicode != NoCharacter)
        m_text.setChar(char16_t(unicode));
    const VString &text = unicode != NoCharacter ? m_text : noText;

    VWindowSystemInterface::handleExtendedKeyEvent(nullptr, pressed ? VEventType::KeyPress : VEventType::KeyRelease,
                                                   static_cast<int>(key), modifiers, uint32_t(keycode) + 8, 0,
                                                   modifiers, text, autorepeat, 1, true);
}

// The trace lines, out of the way of the key events that are not traced.
[[gnu::noinline, gnu::cold]] void VKeyTranslator::traceLookup(uint16_t keycode, uint8_t held, bool pressed,
                                                              bool autorepeat, int32_t plain,
                                                              int32_t withModifiers) const
{
    vLogPrintf(VMsgType::Debug, *m_trace,
               "Processing key event: keycode=%3d, modifiers=%02x pressed=%d, autorepeat=%d  |  plain=%d, "
               "withmod=%d, size=%d",
               int(keycode), unsigned(held), int(pressed), int(autorepeat), int(plain), int(withModifiers),
               int(m_index->size()));
    if (plain < 0 && withModifiers < 0)
        vLogPrintf(VMsgType::Debug, *m_trace, "Could not find a suitable mapping for keycode: %3d, modifiers: %02x",
                   int(keycode), unsigned(held));
}

[[gnu::noinline, gnu::cold]] void VKeyTranslator::traceResult(uint16_t unicode, uint32_t keyCode,
                                                              uint32_t keyModifiers) const
{
    vLogPrintf(VMsgType::Debug, *m_trace, "Processing: uni=%04x, vesk=%08x, veskmod=%08x", unsigned(unicode),
               unsigned(keyCode), unsigned(keyModifiers));
}

[[gnu::always_inline]] inline void VKeyTranslator::postTranslated(uint16_t keycode, uint16_t unicode, uint32_t key,
                                                                  bool pressed, bool autorepeat)
{
    // The keypad navigates while Num Lock is off; Shift+Tab is Backtab.
    uint32_t keyCode = key & Vt::KeyCodeMask;
    uint32_t navigation = 0;
    if ((key & Vt::KeypadModifier) && !keyState.locks[Lock::Num]
        && (navigation = keypadNavigationKey(keycode)) != 0) [[unlikely]] {
        unicode = NoCharacter;
        keyCode = navigation;
    } else if (keyCode == Vt::Key_Tab && (key & Vt::ShiftModifier)) [[unlikely]] {
        keyCode = Vt::Key_Backtab;
    }
    post(keycode, unicode, keyCode, key & Vt::KeyboardModifierMask, pressed, autorepeat);
}

VKeyTranslator::KeyAction VKeyTranslator::translateKey(uint16_t keycode, bool pressed, bool autorepeat)
{
    VKeyState &state = keyState;
    // The event carries the modifiers held as it arrives: a modifier key's own
    // press or release changes the state below, but not what the lookup reports.
    const VKeymapIndex &index = *m_index;
    const VKeymapIndex::Records found =
        index.find(keycode, state.modifierState, state.locks[Lock::Caps], state.languageLock);
    const int32_t used = found.used();

    // Nearly every key event: an ordinary or a modifier key, untraced, with no
    // sequence open. The rest takes the whole way below.
    if (used < 0 || m_trace->isDebugEnabled() || state.composeState != ComposeState::Idle) [[unlikely]]
        return translateInFull(keycode, pressed, autorepeat);
    const KeymapEntry &entry = index.keymap()[used];
    if (!isOrdinaryOrModifier(entry, state)) [[unlikely]]
        return translateInFull(keycode, pressed, autorepeat);

    if (holdsModifierBits(entry))
        holdModifierBits(state, entry, pressed);
    postTranslated(keycode, entry.unicode,
                   withHeldFlags(entry.key, found.withModifiers >= 0 ? &entry : nullptr, found.reported), pressed,
                   autorepeat);
    return NoAction;
}

std::optional<VKeyTranslator::KeyAction> VKeyTranslator::translateGroupSwitch(uint16_t keycode, bool pressed,
                                                                             bool autorepeat,
                                                                             const VKeymapIndex::Records &found,
                                                                             const KeymapEntry *&entry)
{
    using namespace GroupSwitchValue;
    VKeyState &state = keyState;
    const uint8_t before = activeGroup();
    const unsigned count = unsigned(m_groups.size());
    // A switch key posts the unknown key without text, as XKB's group
    // keysyms stand for no key of the framework, with the modifiers held.
    const uint32_t flags = frameworkModifiers(found.reported);
    const auto postSwitchKey = [&] {
        if (m_trace->isDebugEnabled())
            traceResult(NoCharacter, Vt::Key_unknown, flags);
        post(keycode, NoCharacter, Vt::Key_unknown, flags, pressed, autorepeat);
    };

    // Held as a switch: its repeats and release are the switch's, whatever
    // the record of the modifiers held now, and no modifier bit is given back.
    // A first press finds it held only where its release took the short way
    // (a record of the key without GroupSwitch): that release is made up for.
    if (HeldSwitch *held = heldSwitchOf(state, keycode)) {
        const bool firstPress = pressed && !autorepeat;
        if (!pressed || firstPress) {
            const uint16_t special = held->special;
            letGoHeldSwitch(state, *held);
            if ((special & KindMask) == SetWhileHeld)
                state.heldGroupShift = uint8_t((state.heldGroupShift + count - (special & GroupMask) % count) % count);
        }
        if (!firstPress) {
            postSwitchKey();
            return followActiveGroup(before);
        }
        if (activeGroup() != before) {
            // The press is then one of another group's key.
            const KeyAction changed = followActiveGroup(before);
            const KeyAction action = translateInFull(keycode, pressed, autorepeat);
            return action != NoAction ? action : changed;
        }
    }
    // On a modifier or system key the flag only sends the key this way: its
    // special keeps the meaning it has there.
    if ((entry->flags & (VKeymap::GroupSwitch | Modifier | SystemKey)) != VKeymap::GroupSwitch)
        return std::nullopt;
    const uint16_t special = entry->special;
    if (!switchesNow(state, special))
        return std::nullopt;  // no switch with what is held: an ordinary record
    if (!pressed || autorepeat) {
        // A key whose press was no switch: that press took its plain record
        // (a modifier key has no other), which a release gives back.
        if (found.plain >= 0)
            entry = &m_index->keymap()[found.plain];
        return std::nullopt;
    }
    if (state.heldSwitchCount == VKeyState::MaxHeldSwitches)
        return std::nullopt;  // too many switches held to undo this one's: typed as an ordinary key
    state.heldSwitches[state.heldSwitchCount++] = {keycode, special};
    const unsigned by = (special & GroupMask) % count;
    if ((special & KindMask) == LockNext)
        state.lockedGroup = uint8_t((state.lockedGroup + by) % count);
    else if ((special & KindMask) == SetWhileHeld)
        state.heldGroupShift = uint8_t((state.heldGroupShift + by) % count);
    postSwitchKey();
    return followActiveGroup(before);
}

[[gnu::noinline]] VKeyTranslator::KeyAction VKeyTranslator::translateInFull(uint16_t keycode, bool pressed,
                                                                           bool autorepeat)
{
    VKeyState &state = keyState;
    const bool firstPress = pressed && !autorepeat;
    const bool tracing = m_trace->isDebugEnabled();

    // The event carries the modifiers held as it arrives: a modifier key's own
    // press or release changes the state below, but not what the lookup reports.
    // translateKey() has made the same lookup; it is made again here because
    // handing its result over would cost something on every key event of the
    // short way, while a second lookup costs only these rare ones.
    const VKeymapIndex::Records found =
        m_index->find(keycode, state.modifierState, state.locks[Lock::Caps], state.languageLock);
    const uint8_t held = found.reported;
    const KeymapEntry *const records = m_index->keymap();
    const KeymapEntry *withModifiers = found.withModifiers >= 0 ? &records[found.withModifiers] : nullptr;

    if (tracing)
        traceLookup(keycode, held, pressed, autorepeat, found.plain, found.withModifiers);

    // A key without a record posts nothing and changes nothing.
    if (found.plain < 0 && !withModifiers)
        return NoAction;

    const KeymapEntry *used = withModifiers ? withModifiers : &records[found.plain];
    if (!m_groups.empty()) {
        if (const std::optional<KeyAction> switched = translateGroupSwitch(keycode, pressed, autorepeat, found, used))
            return *switched;
        if (used != withModifiers)
            withModifiers = nullptr;  // typed by its plain record after all
    }
    const KeymapEntry &entry = *used;
    uint16_t unicode = entry.unicode;
    uint32_t key = entry.key;
    KeyAction result = NoAction;

    // What the key does besides being posted. A modifier key holds its bits
    // while down; a lock key flips its lock on a first press; a system key
    // combination's first press is a request instead of a key event; with
    // compose on, the compose key and dead keys start a sequence.
    if (holdsModifierBits(entry)) {
        holdModifierBits(state, entry, pressed);
    } else if (const std::optional<Lock> lock = lockOfKey(key)) {
        if (firstPress)
            result = flipLock(state.locks, *lock);
    } else if ((entry.flags & SystemKey) && entry.special != 0 && firstPress) {
        if (entry.special == SpecialZap) {
            // Zap quits the application, unless the keyboard has it disabled.
            if (!state.noZap)
                VCoreApplication::quit();
            return NoAction;
        }
        return systemRequest(entry.special);
    } else if (key == Vt::Key_Multi_key && state.composeEnabled) {
        VKeyCompose::composeKey(state, firstPress);
        return NoAction;
    } else if ((entry.flags & DeadKey) && state.composeEnabled) {
        if (!VKeyCompose::deadKey(state, unicode, firstPress))
            return NoAction;
        key = Vt::Key_unknown;  // the pending dead key again: its own character is typed
    }

    key = withHeldFlags(key, withModifiers, held);

    // A first press of any key but a modifier goes on with an open sequence.
    if (firstPress && !(entry.flags & Modifier) && state.composeState != ComposeState::Idle) {
        const VKeyCompose::Continuation next = m_compose.continueSequence(state, unicode);
        if (next.outcome == VKeyCompose::Outcome::Waiting)
            return result;
        if (next.outcome == VKeyCompose::Outcome::Composed) {
            // The pressed key's own character is not typed; the composed one
            // is posted as the unknown key without modifier flags, and
            // neither the keypad nor Backtab concerns it.
            if (tracing)
                traceResult(next.character, Vt::Key_unknown, 0);
            post(keycode, next.character, Vt::Key_unknown, 0, pressed, autorepeat);
            return result;
        }
    }

    // The trace shows the values before the keypad and Backtab replacements.
    if (tracing)
        traceResult(unicode, key & Vt::KeyCodeMask, key & Vt::KeyboardModifierMask);
    postTranslated(keycode, unicode, key, pressed, autorepeat);
    return result;
}

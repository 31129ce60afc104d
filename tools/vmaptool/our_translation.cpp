/*
 * Runs single key presses through the translator and reads back the last key event each one posts.
 * A press first resets the key state, writes the held modifiers straight into it instead of
 * pressing modifier keys, then takes what reached the event receiver. The const lookups press
 * nothing and ask the index of the chosen group; they follow m_group at once, while the translator
 * takes it over at the next reset.
 */
#include "our_translation.h"

#include <new>

#include "vnamespace.h"

OurTranslation::OurTranslation(const KeymapTablesView &tables)
{
    const bool indexed =
        tables.groups.empty()
            ? m_translator.setTables(tables.keymap, tables.keymapSize, tables.composeTable, tables.composeSize)
            : m_translator.setGroupTables(VKeyTranslator::groupTablesOf(tables.keymap, tables.groups),
                                          tables.composeTable, tables.composeSize);
    // Not the built-in tables in their place: vmaptool ends for want of memory.
    if (!indexed)
        throw std::bad_alloc();
    VFrameworkQueue::discard();
}

OurTranslation::~OurTranslation()
{
    VFrameworkQueue::discard();
}

OurResult OurTranslation::press(uint16_t keycode, uint8_t bits, bool capsLock, bool numLock)
{
    reset(capsLock, numLock);
    return pressNow(keycode, bits);
}

OurResult OurTranslation::pressAfter(uint16_t deadKeycode, uint8_t deadBits, uint16_t keycode, uint8_t bits,
                                     bool capsLock, bool numLock)
{
    reset(false, numLock);
    pressNow(deadKeycode, deadBits);
    // Changed in place, since another reset would drop the dead key that is waiting. The dead key
    // itself was pressed with Caps Lock off.
    m_translator.keyState.locks[VKeyState::Lock::Caps] = capsLock;
    return pressNow(keycode, bits);
}

bool OurTranslation::hasRecordFor(uint16_t keycode, uint8_t bits, bool capsLock) const
{
    const VKeymapIndex::Records found = index().find(keycode, bits, capsLock, false);
    // A record found here may have modifiers 0, and that one does not count as made for the held
    // modifiers.
    return found.withModifiers >= 0 && index().keymap()[found.withModifiers].modifiers != 0;
}

const VKeymap::KeymapEntry *OurTranslation::usedRecord(uint16_t keycode, uint8_t bits, bool capsLock) const
{
    const int32_t at = index().find(keycode, bits, capsLock, false).used();
    return at >= 0 ? &index().keymap()[at] : nullptr;
}

bool OurTranslation::hasRecords(uint16_t keycode) const
{
    const VKeymapIndex::Records found = index().find(keycode, 0, false, false);
    return found.plain >= 0 || found.withModifiers >= 0;
}

OurGroupEffect OurTranslation::groupEffect(uint16_t keycode, uint8_t bits, std::optional<uint16_t> superKey,
                                           bool capsLock)
{
    reset(capsLock);
    if (superKey)
        pressNow(*superKey, 0);
    // Replaces whatever modifier state the Super key's press left, so that exactly bits applies to
    // the key.
    m_translator.keyState.modifierState = bits;
    m_translator.translateKey(keycode, true, false);
    OurGroupEffect effect;
    effect.afterPress = m_translator.activeGroup();
    m_translator.translateKey(keycode, false, false);
    effect.afterRelease = m_translator.activeGroup();
    m_events.take();
    return effect;
}

void OurTranslation::reset(bool capsLock, bool numLock)
{
    VKeyState::Locks locks;
    locks[VKeyState::Lock::Caps] = capsLock;
    locks[VKeyState::Lock::Num] = numLock;
    m_translator.setKeyState({.locks = locks, .noZap = true, .composeEnabled = true, .lockedGroup = uint8_t(m_group)});
    // Empties the receiver, or an event from an earlier press could be returned as the next one's.
    m_events.take();
}

OurResult OurTranslation::pressNow(uint16_t keycode, uint8_t bits)
{
    // Read before the press, because only the step from Idle to DeadKeyPending counts as a dead
    // key. A key that posts nothing while another already waits gives deadKey and posted both
    // false.
    const bool waiting = m_translator.keyState.composeState != VKeyState::ComposeState::Idle;
    m_translator.keyState.modifierState = bits;
    m_translator.translateKey(keycode, true, false);
    const std::optional<VKeyEventRecord> event = m_events.take();
    if (!event)
        return {.deadKey = !waiting && m_translator.keyState.composeState == VKeyState::ComposeState::DeadKeyPending};
    return {false, true, event->text.isEmpty() ? 0u : uint32_t(event->text.at(0)), uint32_t(event->key)};
}

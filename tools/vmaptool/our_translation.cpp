#include "our_translation.h"

#include "vnamespace.h"

OurTranslation::OurTranslation(const KeymapTablesView &tables) : m_index(tables.keymap, tables.keymapSize)
{
    m_translator.setTables(tables.keymap, tables.keymapSize, tables.composeTable, tables.composeSize);
    VFrameworkQueue::discard();
}

OurTranslation::~OurTranslation()
{
    VFrameworkQueue::discard();
}

OurResult OurTranslation::press(uint16_t keycode, uint8_t bits, bool capsLock)
{
    reset(capsLock);
    return pressNow(keycode, bits);
}

OurResult OurTranslation::pressAfter(uint16_t deadKeycode, uint8_t deadBits, uint16_t keycode, uint8_t bits)
{
    reset(false);
    pressNow(deadKeycode, deadBits);
    return pressNow(keycode, bits);
}

bool OurTranslation::hasRecordFor(uint16_t keycode, uint8_t bits, bool capsLock) const
{
    const VKeymapIndex::Records found = m_index.find(keycode, bits, capsLock, false);
    return found.withModifiers >= 0 && m_index.keymap()[found.withModifiers].modifiers != 0;
}

uint32_t OurTranslation::recordKey(uint16_t keycode, uint8_t bits, bool capsLock) const
{
    const VKeymapIndex::Records found = m_index.find(keycode, bits, capsLock, false);
    const int32_t at = found.used();
    return at >= 0 ? m_index.keymap()[at].key & Vt::KeyCodeMask : uint32_t(Vt::Key_unknown);
}

bool OurTranslation::hasRecords(uint16_t keycode) const
{
    const VKeymapIndex::Records found = m_index.find(keycode, 0, false, false);
    return found.plain >= 0 || found.withModifiers >= 0;
}

void OurTranslation::reset(bool capsLock)
{
    using Lock = VKeyState::Lock;
    m_translator.keyState = {.locks = capsLock ? VKeyState::Locks{Lock::Num, Lock::Caps}
                                               : VKeyState::Locks{Lock::Num},
                             .noZap = true,
                             .composeEnabled = true};
    m_events.take();
}

OurResult OurTranslation::pressNow(uint16_t keycode, uint8_t bits)
{
    const bool waiting = m_translator.keyState.composeState != VKeyState::ComposeState::Idle;
    m_translator.keyState.modifierState = bits;
    m_translator.translateKey(keycode, true, false);
    const std::optional<VKeyEventRecord> event = m_events.take();
    if (!event)
        return {.deadKey = !waiting && m_translator.keyState.composeState == VKeyState::ComposeState::DeadKeyPending};
    return {false, true, event->text.isEmpty() ? 0u : uint32_t(event->text.at(0)), uint32_t(event->key)};
}

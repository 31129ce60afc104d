#pragma once
// Our translation of one key press with a keymap's tables, for compare: the
// plugin's own translator, each press from a fresh key state (Caps Lock and
// Num Lock as asked, compose on), and the event it posts taken from the
// framework queue.

#include <cstdint>
#include <optional>
#include <vector>

#include "compare.h"
#include "vframeworkqueue.h"
#include "vkeymapindex.h"
#include "vkeytranslator.h"

// What one key press posted through our translation.
struct OurResult {
    bool deadKey = false;  // posted nothing: a dead key waits for the next key
    bool posted = false;
    uint32_t character = 0;  // 0 for none
    uint32_t key = 0;
    friend bool operator==(const OurResult &, const OurResult &) = default;
};

// A receiver that keeps the last key event posted.
class LastKeyEvent : public VFrameworkReceiver {
public:
    LastKeyEvent() : VFrameworkReceiver(Delivery::Batches) {}
    void records(const VFrameworkBatch &batch) override
    {
        for (const VFrameworkRecord &record : batch)
            if (record.kind == VFrameworkRecord::Key)
                m_last = record.key;
    }
    std::optional<VKeyEventRecord> take()
    {
        VFrameworkQueue::flush();
        std::optional<VKeyEventRecord> last = std::move(m_last);
        m_last.reset();
        return last;
    }

private:
    std::optional<VKeyEventRecord> m_last;
    const VFrameworkQueue::Registration m_registration{this};
};

// What a press and its release did to the layout group.
struct OurGroupEffect {
    uint32_t afterPress = 0;
    uint32_t afterRelease = 0;
};

// Our translation with the keymap's tables, each press from a fresh key state
// in the group chosen (the first, until set).
class OurTranslation {
public:
    explicit OurTranslation(const KeymapTablesView &tables);
    ~OurTranslation();
    OurTranslation(const OurTranslation &) = delete;
    OurTranslation &operator=(const OurTranslation &) = delete;

    OurResult press(uint16_t keycode, uint8_t bits, bool capsLock, bool numLock = true);
    // keycode pressed under bits (and Caps Lock) after the dead key.
    OurResult pressAfter(uint16_t deadKeycode, uint8_t deadBits, uint16_t keycode, uint8_t bits, bool capsLock,
                         bool numLock);
    // Whether the key has a record of its own for exactly these held modifiers.
    bool hasRecordFor(uint16_t keycode, uint8_t bits, bool capsLock) const;
    // The record that a press finds (a dead key's posts nothing); null for none.
    const VKeymap::KeymapEntry *usedRecord(uint16_t keycode, uint8_t bits, bool capsLock) const;
    bool hasRecords(uint16_t keycode) const;

    uint32_t groupCount() const { return uint32_t(m_translator.groupCount()); }
    void setGroup(uint32_t group) { m_group = group; }
    // keycode pressed and released under bits, after superKey was pressed
    // (when given) and with Caps Lock as asked.
    OurGroupEffect groupEffect(uint16_t keycode, uint8_t bits, std::optional<uint16_t> superKey, bool capsLock);

private:
    void reset(bool capsLock, bool numLock = true);
    OurResult pressNow(uint16_t keycode, uint8_t bits);
    const VKeymapIndex &index() const { return m_translator.groupIndex(int32_t(m_group)); }

    uint32_t m_group = 0;
    VKeyTranslator m_translator;
    LastKeyEvent m_events;
};

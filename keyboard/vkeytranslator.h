#pragma once
// VKeyTranslator: the key state of one keyboard and the translation of its key
// events into framework key events.
//
// translateKey() looks a Linux key code up in the keymap in use, keeps the
// modifier, lock and compose state, recognises system key combinations and
// posts the framework key event through deliverKey(). What the caller must act
// on (lock changes, console and reboot requests) comes back as a KeyAction.
// The keyboard handler derives from this class and owns the device side.

#include <cstdint>
#include <vector>

#include "vkeymap.h"
#include "vstring.h"

class VLoggingCategory;

class VKeyTranslator {
public:
    enum KeyAction : uint32_t {
        NoAction = 0,
        CapsOff = 0x01000000,
        CapsOn = 0x01000001,
        NumOff = 0x02000000,
        NumOn = 0x02000001,
        ScrollOff = 0x03000000,
        ScrollOn = 0x03000001,
        RebootRequest = 0x04000000,
        ConsolePrevious = 0x05000000,
        ConsoleNext = 0x05000001,
        ConsoleSwitch = 0x06000000,  // plus the console number 0..127
    };

    // Starts with the built-in tables and an idle key state.
    VKeyTranslator();
    virtual ~VKeyTranslator() = default;
    VKeyTranslator(const VKeyTranslator &) = delete;
    VKeyTranslator &operator=(const VKeyTranslator &) = delete;

    KeyAction translateKey(uint16_t keycode, bool pressed, bool autorepeat);
    void deliverKey(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed,
                    bool autorepeat);

    // Points the translator at tables (not owned) and rebuilds the lookup index.
    // Null tables with size 0 are allowed. Does not touch the key state.
    void setTables(const VKeymap::KeymapEntry *keymap, int32_t keymapSize, const VKeymap::ComposeEntry *composeTable,
                   int32_t composeTableSize);

    const VKeymap::KeymapEntry *keymap() const { return m_keymap; }
    int32_t keymapSize() const { return m_keymapSize; }
    const VKeymap::ComposeEntry *composeTable() const { return m_composeTable; }
    int32_t composeTableSize() const { return m_composeTableSize; }

    // The records that a key finds in the keymap under the given modifier bits,
    // with the current Caps Lock and language lock: indexes into keymap(), -1 for
    // none. The same records as a scan of the whole table in order that stops
    // as soon as both are found.
    struct KeyRecords {
        int32_t plain = -1;          // the record with modifiers 0x00
        int32_t withModifiers = -1;  // the record whose modifiers equal the lookup modifiers
    };
    KeyRecords findRecords(uint16_t keycode, uint8_t modifiers) const;

    // The key state; the handler sets it up and resets it when it installs tables.
    uint8_t modifierState = 0;
    uint8_t locks[3] = {0, 0, 0};  // [0] Caps Lock, [1] Num Lock, [2] Scroll Lock
    int32_t composeState = 0;      // 0 idle, 1 dead key pending, 2 compose key pressed
    uint16_t deadUnicode = VKeymap::NoCharacter;
    uint8_t languageLock = 0;
    uint8_t noZap = 0;
    uint8_t composeEnabled = 0;

private:
    KeyRecords lookup(uint16_t keycode, uint8_t modifiers) const;
    uint16_t composeResult(uint16_t first, uint16_t second) const;
    bool composeStartsWith(uint16_t first) const;

    void deliver(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed,
                 bool autorepeat);

    const VLoggingCategory *m_trace;  // the per-key trace category, fetched once
    class VInputDeviceManager *m_inputDeviceManager;
    VString m_text;                    // the text of the event being delivered, reused

    const VKeymap::KeymapEntry *m_keymap = nullptr;
    int32_t m_keymapSize = 0;
    const VKeymap::ComposeEntry *m_composeTable = nullptr;
    int32_t m_composeTableSize = 0;

    // The keymap indexed by key code, so that a lookup visits only the records
    // of its own key code (at most 16 in the built-in table) instead of up to
    // all 612: the records of key code c are the table indexes
    // m_recordsByKeycode[m_keycodeStart[c]] up to m_recordsByKeycode[m_keycodeStart[c + 1]],
    // in table order. Key codes above the highest one in the table have no entry.
    // Rebuilt by setTables(); a few kilobytes for the built-in table.
    std::vector<uint32_t> m_keycodeStart;
    std::vector<uint32_t> m_recordsByKeycode;
};

#pragma once
// VKeyTranslator: the key state of one keyboard and the translation of its key
// events into framework key events.
//
// translateKey() finds a Linux key code's record in the keymap in use (through
// its VKeymapIndex), keeps the key state (VKeyState), leaves dead keys and the
// compose key to VKeyCompose, recognises system key combinations and posts the
// framework key event through deliverKey(). What the caller must act on (lock
// changes, console and reboot requests) comes back as a KeyAction. The
// keyboard handler derives from this class and owns the device side.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vkeycompose.h"
#include "vkeymap.h"
#include "vkeymapfile.h"
#include "vkeymapindex.h"
#include "vkeystate.h"
#include "vstring.h"

class VInputDeviceManager;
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
        GroupChanged = 0x07000000,   // plus the layout group now active, 0..3
    };

    // One layout group's keymap (not owned).
    struct GroupTable {
        const VKeymap::KeymapEntry *keymap;
        int32_t size;
    };

    // Starts with the built-in tables and the given key state (idle by default).
    explicit VKeyTranslator(const VKeyState &state = {});
    virtual ~VKeyTranslator() = default;
    VKeyTranslator(const VKeyTranslator &) = delete;
    VKeyTranslator &operator=(const VKeyTranslator &) = delete;

    // One key record: pressed for a press or an auto-repeat, autorepeat for the latter.
    KeyAction translateKey(uint16_t keycode, bool pressed, bool autorepeat);
    // Posts one key event: first the keyboard modifiers of the key state
    // (unless it is an auto-repeat), then the event with the one-character
    // text of unicode (none for NoCharacter). Called by translateKey().
    void deliverKey(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed,
                    bool autorepeat);

    // Whether the key's plain record in the keymap in use is a modifier (Shift,
    // Control, Alt, AltGr ...).
    bool isModifierKey(uint16_t keycode) const;

    // What a keypad digit or decimal point stands for while Num Lock is off
    // (Home for KEY_KP7 ...); 0 for other keys.
    static uint32_t keypadNavigationKey(uint16_t keycode);

    // Points the translator at the built-in tables and their shared index.
    void useBuiltinTables();
    // Points the translator at other tables (not owned) and builds their index;
    // where there is no memory for the index, warns, takes the built-in tables
    // instead and gives false. Null tables with size 0 are allowed. Neither
    // touches the key state.
    bool setTables(const VKeymap::KeymapEntry *keymap, int32_t keymapSize, const VKeymap::ComposeEntry *composeTable,
                   int32_t composeTableSize);
    // The same for a keymap of layout groups (a keymap file with groups):
    // one table and one index per group, groups[0] the first layout; the
    // GroupSwitch records switch among them, and the lookup reads the active
    // group's index alone, so that it costs what it costs with one table.
    // Starts in the group that the key state names.
    bool setGroupTables(std::span<const GroupTable> groups, const VKeymap::ComposeEntry *composeTable,
                        int32_t composeTableSize);
    // The tables of a keymap file as read (not owned: its arrays must outlive
    // their use here), through setGroupTables() where it has groups.
    bool setTables(const VKeymapFileContents &contents);
    // The groups' tables in keymap, where their records follow one another
    // as a keymap file holds them, the first group's first.
    static std::vector<GroupTable> groupTablesOf(const VKeymap::KeymapEntry *keymap,
                                                 std::span<const VKeymapFileGroup> groups);

    // The groups of the tables in use: 1 but for setGroupTables().
    int32_t groupCount() const { return m_groups.empty() ? 1 : int32_t(m_groups.size()); }
    // The index of a group's table (group below groupCount()), whichever group
    // is active.
    const VKeymapIndex &groupIndex(int32_t group) const
    {
        return m_groups.empty() ? *m_index : m_groups[size_t(group)];
    }
    // The group whose table the lookup reads: the key state's locked group and
    // the groups that held keys add, modulo groupCount().
    uint8_t activeGroup() const;
    // Sets the key state and points the lookup at the group it names (assigning
    // keyState alone leaves the lookup in the group it was in).
    void setKeyState(const VKeyState &state);

    // The active group's keymap.
    const VKeymap::KeymapEntry *keymap() const { return m_index->keymap(); }
    int32_t keymapSize() const { return m_index->size(); }
    const VKeymap::ComposeEntry *composeTable() const { return m_compose.table(); }
    int32_t composeTableSize() const { return m_compose.size(); }

    // Read and written by translateKey(); the handler sets it up and resets it
    // when it installs tables.
    VKeyState keyState;

private:
    // Warns that no index could be built for records records, takes the built-in tables, gives false.
    bool fallBackForWantOfMemory(int32_t records);
    // What deliverKey() does, inlined into translateKey().
    void post(uint16_t keycode, uint16_t unicode, uint32_t key, uint32_t modifiers, bool pressed, bool autorepeat);
    // Posts key (with its modifier flags) after the keypad and Backtab replacements.
    void postTranslated(uint16_t keycode, uint16_t unicode, uint32_t key, bool pressed, bool autorepeat);
    // translateKey() for the key events that its short way leaves (lock,
    // system, compose and dead keys, open sequences, keys without records,
    // traces): every step of the translation.
    KeyAction translateInFull(uint16_t keycode, bool pressed, bool autorepeat);
    // The events of a key of a keymap with groups that switches them: its
    // press that switches, and the repeats and release of a key held as a
    // switch. None for an event that is typed as any other key's: then entry
    // may have become the key's plain record, which its press took.
    std::optional<KeyAction> translateGroupSwitch(uint16_t keycode, bool pressed, bool autorepeat,
                                                  const VKeymapIndex::Records &found,
                                                  const VKeymap::KeymapEntry *&entry);
    // Points the lookup at the active group's index; GroupChanged and the group
    // when that changed the group, NoAction otherwise.
    KeyAction followActiveGroup(uint8_t before);
    void traceLookup(uint16_t keycode, uint8_t held, bool pressed, bool autorepeat, int32_t plain,
                     int32_t withModifiers) const;
    void traceResult(uint16_t unicode, uint32_t keyCode, uint32_t keyModifiers) const;

    const VLoggingCategory *m_trace;  // the per-key trace category, fetched once
    // The process's one device manager, fetched once: it is never destroyed.
    VInputDeviceManager *m_inputDeviceManager;
    VString m_text;  // the text of the event being delivered, reused

    const VKeymapIndex *m_index;               // the keymap in use: builtin(), m_otherIndex or a group's
    std::optional<VKeymapIndex> m_otherIndex;  // the index of tables given to setTables()
    std::vector<VKeymapIndex> m_groups;        // the indexes of setGroupTables(), by group
    VKeyCompose m_compose;
};

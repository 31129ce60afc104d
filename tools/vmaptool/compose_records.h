#pragma once
// The compose records of a converted layout: what each of its dead keys
// composes with the characters the layout types, and what its compose key
// composes from two of them, as the locale's compose table has it.
//
// A record is a pair of characters: a dead key stands for the character it
// types when pressed twice (or with space), or else for its combining mark;
// a dead key with neither has no records. The format cannot express results
// of more than one code point or outside the BMP, nor chained dead keys:
// these are noted in the limits.

#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "conversion_limits.h"
#include "typed_characters.h"
#include "vkeymap.h"
#include "xkb_system.h"

class ComposeRecords {
public:
    ComposeRecords(xkb_context *context, ConversionLimits &limits) : m_context(context), m_limits(limits) {}

    // The character of a dead key's record (its own, else its combining
    // mark), NoCharacter when it has none; the dead key's sequences are among
    // the records from then on.
    uint16_t deadKeyCharacter(xkb_keysym_t dead);

    // The records of the dead keys met and, with composeKey, of the compose
    // key, for the characters typed: dead keys first, in keysym order, then the
    // compose key's sequences.
    std::vector<VKeymap::ComposeEntry> records(const TypedCharacters &typed, bool composeKey);

    // Whether the layout's dead keys or compose key asked for the locale's
    // compose table, and there was none: they compose nothing.
    bool tableMissing() const { return m_composeLoaded && !m_composeTable; }

private:
    class RecordList;

    xkb_compose_state *composeState();
    // The code points a keysym sequence composes to; empty when it composes nothing.
    std::vector<uint32_t> composed(const std::vector<xkb_keysym_t> &sequence, bool *pending = nullptr);
    // What prefix composes with the first of keysyms that composes anything with it.
    std::vector<uint32_t> composedByAny(std::initializer_list<xkb_keysym_t> prefix,
                                        const std::vector<xkb_keysym_t> &keysyms);
    void addDeadKeyRecords(RecordList &records, const TypedCharacters &typed);
    void addComposeKeyRecords(RecordList &records, const TypedCharacters &typed);

    xkb_context *m_context;
    ConversionLimits &m_limits;
    std::map<xkb_keysym_t, uint16_t> m_deadCharacters;  // each dead key met, with its character
    XkbComposeTablePtr m_composeTable;
    XkbComposeStatePtr m_composeState;
    bool m_composeLoaded = false;
};

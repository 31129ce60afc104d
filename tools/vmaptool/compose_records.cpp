#include "compose_records.h"

#include <algorithm>
#include <iterator>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

using namespace VKeymap;

namespace {

std::string hex(uint16_t character)
{
    std::ostringstream out;
    out << std::hex << std::uppercase;
    out.width(4);
    out.fill('0');
    out << character;
    return out.str();
}

std::string keysymName(xkb_keysym_t keysym)
{
    char name[64];
    xkb_keysym_get_name(keysym, name, sizeof name);
    return name;
}

// The combining mark of each dead key of the accents, in keysym order from
// dead_grave; 0 for one without (dead_currency).
constexpr uint16_t combiningMarks[] = {
    0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, 0x0308,  // grave .. diaeresis
    0x030a, 0x030b, 0x030c, 0x0327, 0x0328, 0x0345, 0x3099, 0x309a,  // abovering .. semivoiced sound
    0x0323, 0x0309, 0x031b, 0x0335, 0x0313, 0x0314, 0x030f, 0x0325,  // belowdot .. belowring
    0x0331, 0x032d, 0x0330, 0x032e, 0x0324, 0x0311, 0x0326, 0,       // belowmacron .. currency
};
static_assert(std::size(combiningMarks) == XKB_KEY_dead_currency - XKB_KEY_dead_grave + 1);

// The same for the dead keys from dead_lowline.
constexpr uint16_t moreCombiningMarks[] = {0x0332, 0x030d, 0x0329, 0x0338};  // lowline .. longsolidusoverlay
static_assert(std::size(moreCombiningMarks) == XKB_KEY_dead_longsolidusoverlay - XKB_KEY_dead_lowline + 1);

uint16_t combiningMark(xkb_keysym_t dead)
{
    uint16_t mark = 0;
    if (dead >= XKB_KEY_dead_grave && dead <= XKB_KEY_dead_currency)
        mark = combiningMarks[dead - XKB_KEY_dead_grave];
    else if (dead >= XKB_KEY_dead_lowline && dead <= XKB_KEY_dead_longsolidusoverlay)
        mark = moreCombiningMarks[dead - XKB_KEY_dead_lowline];
    return mark ? mark : NoCharacter;
}

} // namespace

// The records in the order made, a pair taken once; a result the format
// cannot hold is noted as a limit instead.
class ComposeRecords::RecordList {
public:
    explicit RecordList(ConversionLimits &limits) : m_limits(limits) {}

    void add(uint16_t first, uint16_t second, const std::vector<uint32_t> &result, const std::string &example)
    {
        if (result.size() != 1 || bmpCharacter(result[0]) == NoCharacter) {
            m_limits.note("compose results of more than one code point or outside the BMP", example);
            return;
        }
        // A lookup takes the first record of a pair.
        if (m_pairs.insert({first, second}).second)
            m_records.push_back({first, second, uint16_t(result[0])});
    }
    std::vector<ComposeEntry> take() { return std::move(m_records); }

private:
    ConversionLimits &m_limits;
    std::set<std::pair<uint16_t, uint16_t>> m_pairs;
    std::vector<ComposeEntry> m_records;
};

// A dead key's character is what it composes to when pressed twice (the
// translator types it then), or with space. A dead key that composes neither
// but starts sequences (de's dead below macron) takes its combining mark,
// which no other dead key has: the pending dead key is typed before a key it
// does not compose with, and the mark at least joins the character before it,
// as the accent would. NoCharacter where neither is to be had, and for a dead
// key that starts no sequence, whose press then changes nothing, as XKB's
// passes the next key through.
uint16_t ComposeRecords::deadKeyCharacter(xkb_keysym_t dead)
{
    if (const auto found = m_deadCharacters.find(dead); found != m_deadCharacters.end())
        return found->second;
    uint16_t character = NoCharacter;
    if (composeState()) {
        for (const xkb_keysym_t second : {dead, xkb_keysym_t(XKB_KEY_space)}) {
            const std::vector<uint32_t> result = composed({dead, second});
            if (result.size() == 1 && bmpCharacter(result[0]) != NoCharacter) {
                character = uint16_t(result[0]);
                break;
            }
        }
    }
    bool startsSequences = false;
    if (character == NoCharacter && composeState())
        composed({dead}, &startsSequences);
    if (character == NoCharacter && startsSequences) {
        character = combiningMark(dead);
        const bool taken = std::any_of(m_deadCharacters.begin(), m_deadCharacters.end(),
                                       [&](const auto &other) { return other.second == character; });
        if (taken)
            character = NoCharacter;
    }
    if (character == NoCharacter && startsSequences)
        m_limits.note("dead keys that compose no character of their own", keysymName(dead));
    m_deadCharacters.emplace(dead, character);
    return character;
}

std::vector<ComposeEntry> ComposeRecords::records(const TypedCharacters &typed, bool composeKey)
{
    if (!composeState())
        return {};
    RecordList records(m_limits);
    addDeadKeyRecords(records, typed);
    if (composeKey)
        addComposeKeyRecords(records, typed);
    return records.take();
}

// Made on first use and kept; a locale without a table is looked for once.
xkb_compose_state *ComposeRecords::composeState()
{
    if (m_composeLoaded)
        return m_composeState.get();
    m_composeLoaded = true;
    m_composeTable = newLocaleComposeTable(m_context);
    if (!m_composeTable) {
        std::cerr << "vmaptool: no compose table for en_US.UTF-8 or C.UTF-8: dead keys compose nothing\n";
        return nullptr;
    }
    m_composeState.reset(xkb_compose_state_new(m_composeTable.get(), XKB_COMPOSE_STATE_NO_FLAGS));
    return m_composeState.get();
}

std::vector<uint32_t> ComposeRecords::composed(const std::vector<xkb_keysym_t> &sequence, bool *pending)
{
    xkb_compose_state *state = composeState();
    xkb_compose_state_reset(state);
    for (const xkb_keysym_t keysym : sequence)
        xkb_compose_state_feed(state, keysym);
    const xkb_compose_status status = xkb_compose_state_get_status(state);
    if (pending)
        *pending = status == XKB_COMPOSE_COMPOSING;
    if (status != XKB_COMPOSE_COMPOSED)
        return {};
    const std::u32string text = composedText(state);
    std::vector<uint32_t> codePoints(text.begin(), text.end());
    if (codePoints.empty()) {
        const uint32_t codePoint = xkb_keysym_to_utf32(xkb_compose_state_get_one_sym(state));
        if (codePoint)
            codePoints.push_back(codePoint);
    }
    return codePoints;
}

std::vector<uint32_t> ComposeRecords::composedByAny(std::initializer_list<xkb_keysym_t> prefix,
                                                    const std::vector<xkb_keysym_t> &keysyms)
{
    for (const xkb_keysym_t keysym : keysyms) {
        std::vector<xkb_keysym_t> sequence(prefix);
        sequence.push_back(keysym);
        if (std::vector<uint32_t> result = composed(sequence); !result.empty())
            return result;
    }
    return {};
}

void ComposeRecords::addDeadKeyRecords(RecordList &records, const TypedCharacters &typed)
{
    for (const auto &[dead, first] : m_deadCharacters) {
        if (first == NoCharacter)
            continue;
        const std::string name = keysymName(dead);
        for (const auto &[character, keysyms] : typed) {
            const std::vector<uint32_t> result = composedByAny({dead}, keysyms);
            // Without a record the dead key's own character is typed.
            if (result.empty() || (result.size() == 1 && result[0] == first))
                continue;
            records.add(first, character, result, name + " + U+" + hex(character));
        }
        for (const auto &other : m_deadCharacters) {
            bool pending = false;
            composed({dead, other.first}, &pending);
            if (pending)
                m_limits.note("chained dead keys", name + " + another dead key");
        }
    }
}

// The compose key, then a character that starts sequences, then any character.
void ComposeRecords::addComposeKeyRecords(RecordList &records, const TypedCharacters &typed)
{
    for (const auto &[first, firstKeysyms] : typed) {
        const auto starts = std::find_if(firstKeysyms.begin(), firstKeysyms.end(), [&](xkb_keysym_t keysym) {
            bool pending = false;
            composed({XKB_KEY_Multi_key, keysym}, &pending);
            return pending;
        });
        if (starts == firstKeysyms.end())
            continue;
        for (const auto &[second, secondKeysyms] : typed) {
            const std::vector<uint32_t> result = composedByAny({XKB_KEY_Multi_key, *starts}, secondKeysyms);
            if (!result.empty())
                records.add(first, second, result, "compose U+" + hex(first) + " U+" + hex(second));
        }
    }
}

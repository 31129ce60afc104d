#include "level_pair_records.h"

#include "vkeymapindex.h"

using namespace VKeymap;

namespace {

// What a record makes the translator post; the Letter flag only decides where it matches.
bool typesTheSame(const KeymapEntry &a, const KeymapEntry &b)
{
    return a.unicode == b.unicode && a.key == b.key && (a.flags & ~Letter) == (b.flags & ~Letter) &&
           a.special == b.special;
}

class Search {
public:
    Search(std::span<const KeymapEntry> before, uint16_t keycode, uint8_t lowerModifiers,
           const LevelPairTargets &targets)
        : m_records(before.begin(), before.end()), m_before(before.size()), m_keycode(keycode),
          m_lower(lowerModifiers), m_targets(targets)
    {
        for (const auto &byShift : targets) {
            for (const KeymapEntry &target : byShift) {
                bool known = false;
                for (const KeymapEntry &value : m_values)
                    known = known || typesTheSame(value, target);
                if (!known)
                    m_values.push_back(target);
            }
        }
    }

    std::optional<std::vector<KeymapEntry>> shortest()
    {
        for (size_t length = 0; length <= 4; ++length) {
            if (extend(length, 0))
                return std::vector<KeymapEntry>(m_records.begin() + std::ptrdiff_t(m_before), m_records.end());
        }
        return std::nullopt;
    }

private:
    // The four kinds of record of the pair: plain lower, plain upper, Letter lower, Letter upper.
    KeymapEntry record(int kind, const KeymapEntry &value) const
    {
        KeymapEntry made = value;
        made.keycode = m_keycode;
        made.modifiers = uint8_t(m_lower | ((kind & 1) ? ModShiftBit : 0));
        made.flags = uint8_t((value.flags & ~Letter) | ((kind & 2) ? Letter : 0));
        return made;
    }

    // Tries every way to append `left` more records of kinds not used yet.
    bool extend(size_t left, unsigned usedKinds)
    {
        if (left == 0)
            return typesTargets();
        for (int kind = 0; kind < 4; ++kind) {
            if (usedKinds & (1u << kind))
                continue;  // two of a kind type nothing that a list as short without them cannot
            for (const KeymapEntry &value : m_values) {
                m_records.push_back(record(kind, value));
                if (extend(left - 1, usedKinds | (1u << kind)))
                    return true;
                m_records.pop_back();
            }
        }
        return false;
    }

    bool typesTargets() const
    {
        const VKeymapIndex index(m_records.data(), int32_t(m_records.size()));
        for (int caps = 0; caps < 2; ++caps) {
            for (int shift = 0; shift < 2; ++shift) {
                const uint8_t held = uint8_t(m_lower | (shift ? ModShiftBit : 0));
                const VKeymapIndex::Records found = index.find(m_keycode, held, caps != 0, false);
                const int32_t at = found.used();
                if (at < 0 || !typesTheSame(m_records[size_t(at)], m_targets[size_t(caps)][size_t(shift)]))
                    return false;
            }
        }
        return true;
    }

    std::vector<KeymapEntry> m_records;  // before, then the records being tried
    size_t m_before;
    uint16_t m_keycode;
    uint8_t m_lower;
    const LevelPairTargets &m_targets;
    std::vector<KeymapEntry> m_values;  // the distinct targets
};

} // namespace

std::optional<std::vector<KeymapEntry>> levelPairRecords(std::span<const KeymapEntry> before, uint16_t keycode,
                                                         uint8_t lowerModifiers, const LevelPairTargets &targets)
{
    return Search(before, keycode, lowerModifiers, targets).shortest();
}

#pragma once
// VKeySet: a set of Linux key codes (0 up to KEY_MAX), one bit per code.
//
// 96 bytes in place, no allocation: the handler keeps a few of them and
// updates one on every key record. Codes outside the range are never members
// (a descriptor that is not quite an event device may deliver any code).
// Visiting the members goes in code order, word by word, so a set that is
// nearly empty costs twelve word tests.

#include <linux/input.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

class VKeySet {
public:
    static constexpr size_t CodeCount = KEY_CNT;  // 768

    bool contains(uint16_t code) const { return code < CodeCount && (m_words[code / 64] >> (code % 64)) & 1; }
    void insert(uint16_t code)
    {
        if (code < CodeCount)
            m_words[code / 64] |= uint64_t(1) << (code % 64);
    }
    void erase(uint16_t code)
    {
        if (code < CodeCount)
            m_words[code / 64] &= ~(uint64_t(1) << (code % 64));
    }
    void clear() { m_words = {}; }
    bool isEmpty() const
    {
        for (uint64_t word : m_words)
            if (word)
                return false;
        return true;
    }
    size_t count() const
    {
        size_t n = 0;
        for (uint64_t word : m_words)
            n += size_t(std::popcount(word));
        return n;
    }

    // The members of this set that are not in other.
    VKeySet without(const VKeySet &other) const
    {
        VKeySet result;
        for (size_t i = 0; i < Words; ++i)
            result.m_words[i] = m_words[i] & ~other.m_words[i];
        return result;
    }

    // Calls visit(code) for every member, in code order. The set may change
    // meanwhile; the members visited are those it had when the call began.
    template <typename Visit>
    void forEach(Visit &&visit) const
    {
        const std::array<uint64_t, Words> words = m_words;
        for (size_t i = 0; i < Words; ++i)
            for (uint64_t word = words[i]; word; word &= word - 1)
                visit(uint16_t(i * 64 + size_t(std::countr_zero(word))));
    }

    // A key bitmap as the kernel fills it for EVIOCGKEY: bit n of the
    // unsigned long n / BITS_PER_LONG, whatever the byte order.
    static constexpr size_t BitsPerLong = 8 * sizeof(unsigned long);
    using KernelBitmap = std::array<unsigned long, (CodeCount + BitsPerLong - 1) / BitsPerLong>;

    static VKeySet fromKernelBitmap(const KernelBitmap &longs)
    {
        VKeySet set;
        for (size_t i = 0; i < longs.size(); ++i)
            for (unsigned long word = longs[i]; word; word &= word - 1)
                set.insert(uint16_t(i * BitsPerLong + size_t(std::countr_zero(word))));
        return set;
    }
    KernelBitmap toKernelBitmap() const
    {
        KernelBitmap longs{};
        forEach([&](uint16_t code) { longs[code / BitsPerLong] |= 1ul << (code % BitsPerLong); });
        return longs;
    }

    friend bool operator==(const VKeySet &, const VKeySet &) = default;

private:
    static constexpr size_t Words = CodeCount / 64;
    std::array<uint64_t, Words> m_words{};
};

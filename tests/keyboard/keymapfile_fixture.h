#pragma once
// Helpers for the keymap file tests: a builder for the bytes of a keymap
// file, field by field, big-endian, and records to fill it with.

#include <linux/input-event-codes.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "vkeymap.h"

class VmapBytes {
public:
    VmapBytes &u8(uint8_t v) { m_bytes += char(v); return *this; }
    VmapBytes &u16(uint16_t v) { return u8(uint8_t(v >> 8)).u8(uint8_t(v)); }
    VmapBytes &u32(uint32_t v) { return u16(uint16_t(v >> 16)).u16(uint16_t(v)); }
    VmapBytes &header(uint32_t keymapCount, uint32_t composeCount, uint32_t magic = 0x564d4150, uint32_t version = 1)
    {
        return u32(magic).u32(version).u32(keymapCount).u32(composeCount);
    }
    // A version 2 file's groups' header: the group count and LED, then a group() for each.
    VmapBytes &groups(uint32_t count, uint32_t led = 0xffffffff) { return u32(count).u32(led); }
    VmapBytes &group(uint32_t records, const std::string &name)
    {
        return u32(records).u8(uint8_t(name.size())).raw(name);
    }
    VmapBytes &record(const VKeymap::KeymapEntry &e)
    {
        return u16(e.keycode).u16(e.unicode).u32(e.key).u8(e.modifiers).u8(e.flags).u16(e.special);
    }
    VmapBytes &record(const VKeymap::ComposeEntry &e) { return u16(e.first).u16(e.second).u16(e.result); }
    VmapBytes &raw(const std::string &bytes) { m_bytes += bytes; return *this; }
    // Drops the last n bytes, to cut a file short.
    VmapBytes &cut(size_t n) { m_bytes.resize(m_bytes.size() - n); return *this; }

    const std::string &bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

inline const VKeymap::KeymapEntry escapeRecord{KEY_ESC, VKeymap::NoCharacter, 0x01000000, 0x00, 0, 0};
inline const VKeymap::KeymapEntry letterARecord{KEY_A, 0x0061, 0x41, 0x00, VKeymap::Letter, 0};
inline const VKeymap::ComposeEntry acuteARecord{0x0027, 'a', 0x00e1};
inline const VKeymap::KeymapEntry cyrillicEfRecord{KEY_A, 0x0444, 0x0424, 0x00, VKeymap::Letter, 0};

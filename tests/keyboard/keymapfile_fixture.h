#pragma once
// Helpers for the keymap file tests: a scratch folder that removes itself and
// a builder for the bytes of a keymap file, field by field, big-endian.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A fresh folder under the test temp dir; paths in it are byte strings.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = testing::TempDir() + "vmap-XXXXXX";
        if (!mkdtemp(pattern.data()))
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~ScratchDir() { std::filesystem::remove_all(m_path); }
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

    // Writes bytes to name and gives the full path.
    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string full = file(name);
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

private:
    std::string m_path;
};

inline const VKeymap::KeymapEntry escapeRecord{1, VKeymap::NoCharacter, 0x01000000, 0x00, 0, 0};
inline const VKeymap::KeymapEntry letterARecord{30, 0x0061, 0x41, 0x00, VKeymap::Letter, 0};
inline const VKeymap::ComposeEntry acuteARecord{0x0027, 'a', 0x00e1};

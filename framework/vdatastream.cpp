/*
 * Turns 8-, 16- and 32-bit unsigned integers into bytes, highest byte first, and back. The
 * operators do only the shifting; readBytes() and writeBytes() move the bytes through the VFile
 * and keep the status. Once the status is not Ok, neither touches the file again until it is
 * reset.
 */
#include "vdatastream.h"

#include <cstring>

#include "vfile.h"

bool VDataStream::atEnd()
{
    return !m_device || m_device->atEnd();
}

bool VDataStream::readBytes(unsigned char *out, int count)
{
    // Zeroed first because the operators ignore the result and assemble their value from these
    // bytes even after a failure.
    std::memset(out, 0, static_cast<size_t>(count));
    if (m_status != Ok || !m_device) {
        m_status = m_status == Ok ? ReadPastEnd : m_status;
        return false;
    }
    const int64_t got = m_device->read(reinterpret_cast<char *>(out), count);
    if (got != count) {
        // A short read may have filled part of out: with 2 bytes left, a 32-bit read consumes both
        // and still yields 0.
        std::memset(out, 0, static_cast<size_t>(count));
        m_status = ReadPastEnd;
        return false;
    }
    return true;
}

void VDataStream::writeBytes(const unsigned char *in, int count)
{
    if (m_status != Ok)
        return;
    // VFile::write() buffers, so a disk error may show only in a later write.
    if (!m_device || m_device->write(reinterpret_cast<const char *>(in), count) != count)
        m_status = WriteFailed;
}

VDataStream &VDataStream::operator>>(uint8_t &value)
{
    unsigned char bytes[1];
    readBytes(bytes, 1);
    value = bytes[0];
    return *this;
}

VDataStream &VDataStream::operator>>(uint16_t &value)
{
    unsigned char bytes[2];
    readBytes(bytes, 2);
    value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return *this;
}

VDataStream &VDataStream::operator>>(uint32_t &value)
{
    unsigned char bytes[4];
    readBytes(bytes, 4);
    // Widened before shifting, since a byte of 0x80 or more shifted by 24 would not fit an int.
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return *this;
}

VDataStream &VDataStream::operator<<(uint8_t value)
{
    const unsigned char bytes[1] = {value};
    writeBytes(bytes, 1);
    return *this;
}

VDataStream &VDataStream::operator<<(uint16_t value)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    writeBytes(bytes, 2);
    return *this;
}

VDataStream &VDataStream::operator<<(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value >> 24), static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 8), static_cast<unsigned char>(value)};
    writeBytes(bytes, 4);
    return *this;
}

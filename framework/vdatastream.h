#pragma once
// VDataStream: big-endian integers read from or written to a VFile.
//
// A read past the end sets the status to ReadPastEnd and yields 0 for that
// value and every later one; the status stays bad until resetStatus().

#include <cstdint>

class VFile;

class VDataStream {
public:
    enum Status { Ok, ReadPastEnd, WriteFailed };

    explicit VDataStream(VFile *device) : m_device(device) {}

    Status status() const { return m_status; }
    void resetStatus() { m_status = Ok; }
    bool atEnd();

    VDataStream &operator>>(uint8_t &value);
    VDataStream &operator>>(uint16_t &value);
    VDataStream &operator>>(uint32_t &value);
    VDataStream &operator<<(uint8_t value);
    VDataStream &operator<<(uint16_t value);
    VDataStream &operator<<(uint32_t value);

private:
    bool readBytes(unsigned char *out, int count);
    void writeBytes(const unsigned char *in, int count);
    VFile *m_device;
    Status m_status = Ok;
};

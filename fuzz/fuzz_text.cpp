// libFuzzer target: arbitrary bytes as text from outside (paths, device
// parameters from the environment).
//
// Checked: local 8-bit bytes come back unchanged; UTF-8 output decodes to
// itself; split(':') joins back to the text; toInt() accepts exactly an
// optional sign and digits within 32 bits; comparing the two halves of the
// text ignoring case is reflexive and symmetric and agrees with the ASCII
// comparison on ASCII text.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "vstring.h"

namespace {

void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// What toInt() must give, worked out separately: nothing but an optional sign
// and at least one ASCII digit, within the signed 32-bit range.
bool expectedInt(const VString &text, int32_t *value)
{
    size_t pos = 0;
    const bool negative = text.size() > 0 && text.at(0) == u'-';
    if (text.size() > 0 && (text.at(0) == u'-' || text.at(0) == u'+'))
        ++pos;
    if (pos == text.size())
        return false;
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        const char16_t unit = text.at(pos);
        if (unit < u'0' || unit > u'9')
            return false;
        magnitude = magnitude * 10 + (unit - u'0');
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max())
        return false;
    *value = int32_t(signedValue);
    return true;
}

bool isAscii(const VString &text)
{
    for (const char16_t unit : text.utf16())
        if (unit >= 0x80)
            return false;
    return true;
}

void checkCaseless(const VString &a, const VString &b)
{
    check(a.equalsIgnoreCase(a));
    check(a.compareIgnoreAsciiCase(a) == 0);
    const bool equal = a.equalsIgnoreCase(b);
    check(equal == b.equalsIgnoreCase(a));
    if (a == b)
        check(equal);
    const int order = a.compareIgnoreAsciiCase(b);
    const int reverse = b.compareIgnoreAsciiCase(a);
    check((order < 0) == (reverse > 0) && (order == 0) == (reverse == 0));
    if (isAscii(a) && isAscii(b))
        check(equal == (order == 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    const VString local = VString::fromLocal8Bit(bytes);
    check(local.toLocal8Bit() == bytes);

    const VString text = VString::fromUtf8(bytes);
    const std::string utf8 = text.toUtf8();
    check(VString::fromUtf8(utf8).toUtf8() == utf8);

    const VStringList parts = text.split(u':');
    check(parts.join(u':') == text);
    size_t separators = 0;
    for (const char16_t unit : text.utf16())
        separators += unit == u':';
    check(parts.size() == separators + 1);
    for (const VString &part : parts) {
        bool ok = true;
        const int32_t value = part.toInt(&ok);
        int32_t expected = 0;
        const bool valid = expectedInt(part, &expected);
        check(ok == valid && value == (valid ? expected : 0));
    }

    const size_t half = text.size() / 2;
    checkCaseless(text.mid(0, half), text.mid(half));
    return 0;
}

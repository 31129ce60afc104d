/*
 * Copies the kernel's console keymap into a VConsoleKeymap through console ioctls.
 * openConsoleForKeymap() goes through one named console or a list of candidates and keeps the
 * first that opens, answers as a console and is in Unicode mode; readConsoleKeymap() then works on
 * such a descriptor. It reads the plain table first, because the modifier keys found there decide
 * which other tables are worth asking for, and the accent table last. System errors reach the
 * caller as text made from errno.
 */
#include "vconsolekeymap.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <linux/keyboard.h>
#include <linux/vt.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// KDGKBTYPE fails on a descriptor that is no console, such as a pseudo-terminal, so its success is
// the answer and the type itself is not looked at.
bool isConsole(int fd)
{
    char type = 0;
    return ::ioctl(fd, KDGKBTYPE, &type) == 0;
}

// The console's keyboard mode (K_UNICODE ...), -1 when it cannot be read.
long keyboardMode(int fd)
{
    long mode = 0;
    return ::ioctl(fd, KDGKBMODE, &mode) == 0 ? mode : -1;
}

std::string modeName(long mode)
{
    switch (mode) {
    case K_RAW: return "raw";
    case K_XLATE: return "8-bit";
    case K_MEDIUMRAW: return "key code";
    case K_OFF: return "off";
    default: return std::to_string(mode);
    }
}

// Reading needs no write access: a console that only the tty group may write
// to still opens for reading, and the other way round.
VFd openQuietly(const std::string &path)
{
    // O_NOCTTY keeps the console from becoming the controlling terminal of this process.
    VFd fd = VFd::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (!fd.isValid() && errno == EACCES)
        fd = VFd::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    return fd;
}

// Why path cannot be read from, or empty when it can.
std::string unusable(const std::string &path, const VFd &fd)
{
    // errno is still the one openQuietly() left, so this check has to follow the opening directly.
    if (!fd.isValid())
        return path + ": " + std::strerror(errno);
    if (!isConsole(fd.get()))
        return path + " is no console";
    if (const long mode = keyboardMode(fd.get()); mode != K_UNICODE)
        return path + " is in " + modeName(mode) + " mode, not Unicode, and reads its characters as holes";
    return {};
}

// The consoles to try when none is named, in order.
std::vector<std::string> candidateConsoles(const std::string &root)
{
    std::vector<std::string> paths = {root + "/dev/tty", root + "/dev/tty0"};
    const VFd foreground = openQuietly(root + "/dev/tty0");
    vt_stat state{};
    if (foreground.isValid() && ::ioctl(foreground.get(), VT_GETSTATE, &state) == 0) {
        // Bit n of the 16-bit v_state stands for console n: 0x0007 adds /dev/tty1 and /dev/tty2,
        // bit 0 being no console of its own. The foreground console may be listed twice, which
        // costs a second try.
        for (int console = 1; console < 16; ++console) {
            if (state.v_state & (1u << console))
                paths.push_back(root + "/dev/tty" + std::to_string(console));
        }
    }
    return paths;
}

bool readSymbol(int fd, int table, int keycode, uint16_t &symbol)
{
    kbentry entry{uint8_t(table), uint8_t(keycode), 0};
    if (::ioctl(fd, KDGKBENT, &entry) != 0)
        return false;
    symbol = entry.kb_value;
    return true;
}

bool readTable(int fd, int table, VConsoleKeymap &keymap)
{
    for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
        if (!readSymbol(fd, table, keycode, keymap.symbol(table, keycode)))
            return false;
    }
    return true;
}

// The modifier bits that some key holds or locks: no other table can be reached.
unsigned reachableBits(const VConsoleKeymap &keymap)
{
    // Plain Shift, AltGr, Control and Alt keys (bits 0 to 3) give 15, which leaves tables 0 to 15
    // to ask for.
    unsigned bits = 0;
    for (int keycode = 0; keycode < VConsoleKeymap::KeyCount; ++keycode) {
        const uint16_t symbol = keymap.symbol(0, keycode);
        const unsigned type = KTYP(symbol);
        if ((type == KT_SHIFT || type == KT_LOCK || type == KT_SLOCK) && KVAL(symbol) < 8)
            bits |= 1u << KVAL(symbol);
    }
    return bits;
}

bool readAccents(int fd, VConsoleKeymap &keymap)
{
    // The structure has room for 256 accents of 12 bytes, about 3 KiB, hence the heap.
    auto table = std::make_unique<kbdiacrsuc>();
    if (::ioctl(fd, KDGKBDIACRUC, table.get()) != 0)
        return false;
    // The count is capped at the array's length, so that the loop stays inside it.
    const unsigned count = std::min<unsigned>(table->kb_cnt, std::size(table->kbdiacruc));
    for (unsigned i = 0; i < count; ++i) {
        const kbdiacruc &accent = table->kbdiacruc[i];
        keymap.accents.push_back({char32_t(accent.diacr), char32_t(accent.base), char32_t(accent.result)});
    }
    return true;
}

}  // namespace

VFd openConsoleForKeymap(const std::string &tty, const std::string &root, std::string *opened, std::string *problem)
{
    const std::vector<std::string> paths = tty.empty() ? candidateConsoles(root) : std::vector<std::string>{tty};
    std::string reasons;
    for (const std::string &path : paths) {
        VFd fd = openQuietly(path);
        const std::string reason = unusable(path, fd);
        if (reason.empty()) {
            if (opened)
                *opened = path;
            return fd;
        }
        // One reason per rejected console, joined with "; ", so that the caller can show why none
        // of them would do.
        reasons += (reasons.empty() ? "" : "; ") + reason;
    }
    if (problem)
        *problem = reasons;
    return VFd();
}

std::optional<VConsoleKeymap> readConsoleKeymap(int fd, std::string *problem)
{
    const auto failed = [&](const std::string &what) -> std::optional<VConsoleKeymap> {
        if (problem)
            *problem = what + ": " + std::strerror(errno);
        return std::nullopt;
    };
    VConsoleKeymap keymap;
    if (!isConsole(fd))
        return failed("no console");
    if (!readTable(fd, 0, keymap))
        return failed("cannot read the plain table (KDGKBENT)");
    keymap.inUse[0] = true;
    const unsigned reachable = reachableBits(keymap);
    for (int table = 1; table < VConsoleKeymap::TableCount; ++table) {
        // With reachable bits 15, table 5 passes and table 16 is skipped; a skipped table keeps
        // zero symbols and inUse false.
        if (unsigned(table) & ~reachable)
            continue;
        uint16_t first = 0;
        // Key code 0 has to be the one asked: for a table not in use the kernel answers
        // K_NOSUCHMAP there, but K_HOLE at the other key codes.
        if (!readSymbol(fd, table, 0, first))
            return failed("cannot read table " + std::to_string(table) + " (KDGKBENT)");
        if (first == K_NOSUCHMAP)
            continue;
        if (!readTable(fd, table, keymap))
            return failed("cannot read table " + std::to_string(table) + " (KDGKBENT)");
        keymap.inUse[size_t(table)] = true;
    }
    if (!readAccents(fd, keymap))
        return failed("cannot read the accent table (KDGKBDIACRUC)");
    return keymap;
}

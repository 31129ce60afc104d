#include "event_node.h"

#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "device_name.h"
#include "vfd.h"

namespace {

struct LedName {
    unsigned code;
    std::string_view name;
};

constexpr LedName LedNames[] = {
    {LED_NUML, "num"},       {LED_CAPSL, "caps"}, {LED_SCROLLL, "scroll"}, {LED_COMPOSE, "compose"},
    {LED_KANA, "kana"},      {LED_SLEEP, "sleep"}, {LED_SUSPEND, "suspend"}, {LED_MUTE, "mute"},
    {LED_MISC, "misc"},      {LED_MAIL, "mail"},  {LED_CHARGING, "charging"},
};

// A capability bitmap as EVIOCGBIT fills it, sized in whole longs as the
// plugin's discovery sizes its own (recordings of its queries then answer ours).
template <unsigned MaxCode>
struct Bitmap {
    static constexpr size_t LongBits = 8 * sizeof(unsigned long);
    unsigned char bytes[((MaxCode + 1) / LongBits + 1) * sizeof(unsigned long)] = {};
    bool has(unsigned code) const { return code <= MaxCode && (bytes[code / 8] >> (code % 8) & 1) != 0; }
};

template <unsigned MaxCode>
bool query(int fd, unsigned type, Bitmap<MaxCode> &bitmap)
{
    return ::ioctl(fd, EVIOCGBIT(type, sizeof bitmap.bytes), bitmap.bytes) >= 0;
}

std::string ledName(unsigned code)
{
    for (const LedName &led : LedNames)
        if (led.code == code)
            return std::string(led.name);
    return "led " + std::to_string(code);
}

// Fills in what the node tells about itself; the reason it is no keyboard, if it says one.
std::string askNode(int fd, EventNodeReport &report)
{
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode))
        return "not a character device";
    int version = 0;
    Bitmap<EV_MAX> types;
    if (::ioctl(fd, EVIOCGVERSION, &version) < 0 || !query(fd, 0, types))
        return std::string("not an event device: ") + std::strerror(errno);
    report.name = eventDeviceName(fd);
    report.autoRepeat = types.has(EV_REP);
    if (*report.autoRepeat) {
        std::array<int, 2> repeat{};
        if (::ioctl(fd, EVIOCGREP, repeat.data()) == 0)
            report.repeat = repeat;
    }
    Bitmap<LED_MAX> leds;
    report.leds.emplace();
    if (types.has(EV_LED) && query(fd, EV_LED, leds))
        for (unsigned code = 0; code <= LED_MAX; ++code)
            if (leds.has(code))
                report.leds->push_back(ledName(code));
    Bitmap<KEY_MAX> keys;
    if (!types.has(EV_KEY) || !query(fd, EV_KEY, keys) || !keys.has(KEY_Q))
        return "no Q key";
    return {};
}

} // namespace

bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM;
}

EventNodeReport probeEventNode(const std::string &node)
{
    EventNodeReport report;
    report.node = node;
    // The plugin opens a keyboard for reading and writing (it sets the LEDs);
    // a node that opens only for reading still answers the questions.
    VFd device = VFd::open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    std::string openProblem;
    if (!device.isValid()) {
        report.openError = errno;
        device = VFd::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        openProblem = device.isValid() ? "cannot be opened for writing: " : "cannot be opened: ";
        openProblem += std::strerror(report.openError);
    }
    std::string nodeProblem = device.isValid() ? askNode(device.get(), report) : std::string();
    // The plugin reads a keyboard it may not write, without setting its LEDs.
    const bool readOnlyKeyboard = device.isValid() && isPermissionError(report.openError) && nodeProblem.empty();
    if (readOnlyKeyboard)
        report.ledsNotSetBecause = openProblem;
    report.notKeyboardBecause = !openProblem.empty() && !readOnlyKeyboard ? openProblem : nodeProblem;
    report.keyboard = report.notKeyboardBecause.empty();
    return report;
}

#include "vdeviceclassification.h"

#include <linux/input.h>

#include <algorithm>
#include <initializer_list>

namespace {

struct Capability {
    VDeviceCapabilities::Bitmap bitmap;
    unsigned code;
};

constexpr Capability absAxis(unsigned code) { return {VDeviceCapabilities::Absolute, code}; }
constexpr Capability keyCode(unsigned code) { return {VDeviceCapabilities::Key, code}; }
constexpr Capability relAxis(unsigned code) { return {VDeviceCapabilities::Relative, code}; }

using Types = VDeviceDiscovery::VDeviceTypes;
using D = VDeviceDiscovery;

// One classification rule. A rule holds when the wanted types meet `wanted`
// (and `alsoWanted`, unless that is 0) and the device has every capability of
// `allOf`, at least one of `anyOf` (unless empty) and not all of `notAllOf`
// (unless empty).
struct Rule {
    Types wanted;
    Types alsoWanted;
    std::initializer_list<Capability> allOf;
    std::initializer_list<Capability> anyOf;
    std::initializer_list<Capability> notAllOf;
    const char *found;
};

constexpr Types touchTypes = D::Device_Touchpad | D::Device_Touchscreen;

// In order of precedence: a device that passes several rules is reported under
// the first. The touch rules are the ones of an absolute pointer (ABS_X and
// ABS_Y) first, told apart by their tool, and then the multi-touch protocol's
// position axes of a device without ABS_X and ABS_Y. A tablet is looked for
// only together with touch devices.
const Rule rules[] = {
    {D::Device_Keyboard, 0, {keyCode(KEY_Q)}, {}, {}, "Found keyboard at"},
    {D::Device_Mouse, 0, {relAxis(REL_X), relAxis(REL_Y), keyCode(BTN_MOUSE)}, {}, {}, "Found mouse at"},
    {D::Device_Touchpad, 0, {absAxis(ABS_X), absAxis(ABS_Y), keyCode(BTN_TOOL_FINGER)}, {}, {},
     "Found touchpad at"},
    {D::Device_Touchscreen, 0, {absAxis(ABS_X), absAxis(ABS_Y), keyCode(BTN_TOUCH)}, {}, {},
     "Found touchscreen at"},
    {D::Device_Tablet, touchTypes, {absAxis(ABS_X), absAxis(ABS_Y)}, {keyCode(BTN_STYLUS), keyCode(BTN_TOOL_PEN)}, {},
     "Found tablet at"},
    {touchTypes, 0, {absAxis(ABS_MT_POSITION_X), absAxis(ABS_MT_POSITION_Y)}, {}, {absAxis(ABS_X), absAxis(ABS_Y)},
     "Found new-style touchscreen at"},
    {D::Device_Joystick, 0, {}, {keyCode(BTN_TRIGGER), keyCode(BTN_A), absAxis(ABS_RX)}, {},
     "Found joystick/gamepad at"},
};

bool holds(const Rule &rule, const VDeviceCapabilities &caps, Types types)
{
    const auto has = [&caps](const Capability &c) { return caps.has(c.bitmap, c.code); };
    return (types & rule.wanted) != 0 && (rule.alsoWanted == 0 || (types & rule.alsoWanted) != 0)
        && std::all_of(rule.allOf.begin(), rule.allOf.end(), has)
        && (rule.anyOf.size() == 0 || std::any_of(rule.anyOf.begin(), rule.anyOf.end(), has))
        && (rule.notAllOf.size() == 0 || !std::all_of(rule.notAllOf.begin(), rule.notAllOf.end(), has));
}

} // namespace

const char *classifyDevice(const VDeviceCapabilities &caps, Types types)
{
    for (const Rule &rule : rules)
        if (holds(rule, caps, types))
            return rule.found;
    return nullptr;
}

// Which kind an input device is taken for, under which wanted types.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "discovery_devices.h"
#include "vdevicediscoverystatic.h"

using namespace discovery_test;
using D = VDeviceDiscovery;

namespace {

// One row of the table: a device to emulate, the types asked for and the outcome. The description
// is a plain function pointer, so a row can hold a named builder or a lambda without captures, and
// the device is described only when its test runs.
struct ClassificationCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *name;
    EmulatedDeviceDescription (*description)();
    D::VDeviceTypes types;
    const char *found;  // the debug text it is found under; null when it is not listed
};

// Rows that want several types pin down which kind wins: keyboardWithMouse is a keyboard when both
// are wanted, but a mouse when only mice are. The text found need not name a wanted type:
// multitouch wanted as a touchpad is still logged as a new-style touchscreen.
const ClassificationCase classificationCases[] = {
    {"KeyboardAsKeyboard", keyboard, D::Device_Keyboard, "Found keyboard at"},
    {"MouseNotAKeyboard", mouse, D::Device_Keyboard, nullptr},
    {"TouchscreenNotAKeyboard", touchscreen, D::Device_Keyboard, nullptr},
    {"NoEvdevNotAKeyboard", notEvdev, D::Device_Keyboard, nullptr},
    {"NoEvdevMatchesNothing", notEvdev, D::Device_InputMask, nullptr},
    {"KeyboardNotAJoystick", keyboard, D::Device_Joystick, nullptr},

    {"MouseAsMouse", mouse, D::Device_Mouse, "Found mouse at"},
    {"RelativeAxesWithoutButtonNotAMouse", [] { return device({}, {REL_X, REL_Y}); }, D::Device_Mouse, nullptr},
    {"ButtonWithOneAxisNotAMouse", [] { return device({BTN_MOUSE}, {REL_X}); }, D::Device_Mouse, nullptr},
    {"KeyboardWithMouseListedAsKeyboard", keyboardWithMouse, D::Device_Keyboard | D::Device_Mouse,
     "Found keyboard at"},
    {"KeyboardWithMouseAsMouseAlone", keyboardWithMouse, D::Device_Mouse, "Found mouse at"},

    {"TouchpadAsTouchpad", touchpad, D::Device_Touchpad, "Found touchpad at"},
    {"TouchpadNotATouchscreen", touchpad, D::Device_Touchscreen, nullptr},
    {"TouchscreenAsTouchscreen", touchscreen, D::Device_Touchscreen, "Found touchscreen at"},
    {"TouchscreenNotATouchpad", touchscreen, D::Device_Touchpad, nullptr},
    {"FingerToolWinsOverTouch", [] { return device({BTN_TOOL_FINGER, BTN_TOUCH}, {}, {ABS_X, ABS_Y}); },
     D::Device_Touchpad | D::Device_Touchscreen, "Found touchpad at"},
    {"TouchWithoutAbsoluteAxesNotATouchscreen", [] { return device({BTN_TOUCH}, {}, {ABS_X}); },
     D::Device_Touchscreen, nullptr},

    {"PenTabletNotFoundForTabletAlone", penTablet, D::Device_Tablet, nullptr},
    {"PenTabletWithTouchscreen", penTablet, D::Device_Tablet | D::Device_Touchscreen, "Found tablet at"},
    {"PenTabletWithTouchpad", penTablet, D::Device_Tablet | D::Device_Touchpad, "Found tablet at"},
    {"StylusTabletWithTouchscreen", stylusTablet, D::Device_Tablet | D::Device_Touchscreen, "Found tablet at"},
    {"PenTabletNotATouchscreen", penTablet, D::Device_Touchscreen, nullptr},
    {"PenTabletWithTouchIsATouchscreen", penTabletWithTouch, D::Device_Tablet | D::Device_Touchscreen,
     "Found touchscreen at"},

    {"MultitouchAsTouchpad", multitouch, D::Device_Touchpad, "Found new-style touchscreen at"},
    {"MultitouchAsTouchscreen", multitouch, D::Device_Touchscreen, "Found new-style touchscreen at"},
    {"MultitouchNotForTabletAlone", multitouch, D::Device_Tablet, nullptr},
    {"MultitouchNotAMouse", multitouch, D::Device_Mouse, nullptr},
    // With ABS_X and ABS_Y the device is judged by its tool alone.
    {"MultitouchWithAbsoluteAxesNeedsATool",
     [] { return device({}, {}, {ABS_X, ABS_Y, ABS_MT_POSITION_X, ABS_MT_POSITION_Y}); }, D::Device_Touchpad,
     nullptr},

    {"GamepadWithRightStickOnly", gamepad, D::Device_Joystick, "Found joystick/gamepad at"},
    {"GamepadUnderEveryInputType", gamepad, D::Device_InputMask, "Found joystick/gamepad at"},
    {"JoystickWithTrigger", joystick, D::Device_Joystick, "Found joystick/gamepad at"},
    {"GamepadWithButtonA", [] { return device({BTN_A}); }, D::Device_Joystick, "Found joystick/gamepad at"},
    {"JoystickNotAMouse", joystick, D::Device_Mouse, nullptr},
    // An absolute pointer without a tool goes on to the joystick test.
    {"ToollessAbsolutePointerWithRightStick", [] { return device({}, {}, {ABS_X, ABS_Y, ABS_RX}); },
     D::Device_Touchpad | D::Device_Joystick, "Found joystick/gamepad at"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ClassificationCase; without it a failure would print the row as raw bytes.
void PrintTo(const ClassificationCase &c, std::ostream *out)
{
    *out << c.name;
}

class DeviceClassification : public testing::TestWithParam<ClassificationCase> {};

TEST_P(DeviceClassification, ListsTheNodeUnderItsFirstMatchingKind)
{
    const ClassificationCase &c = GetParam();
    EmulatedTestbed testbed;
    EmulatedDevice &node = testbed.addDevice("input/event0", c.description());
    // Capturing starts before the discovery is constructed, so the first message belongs to the
    // constructor and is dropped further down.
    LogCapture log(inputDebugRules);

    VDeviceDiscoveryStatic discovery(c.types, nullptr);
    const VStringList found = discovery.scanDevices();
    // Checked while the discovery is still alive: the scan itself must close the node, not the
    // destructor. The open count of one also holds for rows with several wanted types, so the
    // kinds are all judged from a single opening.
    EXPECT_EQ(descriptorsOpenOn(node.path()), 0);
    EXPECT_EQ(node.openCount(), 1);

    // The texts are compared exactly, including the two spaces before the quoted path.
    std::vector<std::string> expectedLines = {"doing static device discovery for  \"/dev/input/event0\""};
    // KeyboardAsKeyboard expects three lines: the scan line, "Found keyboard at" with the path,
    // and the summary with the path in its parentheses. MouseNotAKeyboard expects two: the scan
    // line and a summary with empty parentheses, as a rejected device gets no line of its own.
    if (c.found) {
        EXPECT_EQ(utf8(found), std::vector<std::string>{"/dev/input/event0"});
        expectedLines.push_back(std::string(c.found) + " \"/dev/input/event0\"");
        expectedLines.push_back("Found matching devices (\"/dev/input/event0\")");
    } else {
        EXPECT_TRUE(found.empty());
        expectedLines.push_back("Found matching devices ()");
    }
    std::vector<std::string> lines = inputDebugMessages(log);
    // Stops the test here when nothing was logged, because erasing the first element of an empty
    // vector is undefined.
    ASSERT_FALSE(lines.empty());
    lines.erase(lines.begin());  // the construction line
    // Comparing the whole list also fails on a surplus line, such as a device reported under a
    // second kind.
    EXPECT_EQ(lines, expectedLines);
    EXPECT_TRUE(log.warnings().empty());
}

// Each row runs as its own test, named for example
// Devices/DeviceClassification.ListsTheNodeUnderItsFirstMatchingKind/MouseAsMouse, so a new row
// needs no further code.
INSTANTIATE_TEST_SUITE_P(Devices, DeviceClassification, testing::ValuesIn(classificationCases),
                         [](const testing::TestParamInfo<ClassificationCase> &info) { return info.param.name; });

} // namespace

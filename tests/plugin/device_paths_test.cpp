// Taking the device paths out of the parameter string: the same paths, in the
// same order, and the same options as the simple way, which takes out every
// element equal to each path as it goes (quadratic in the number of paths).

#include <gtest/gtest.h>

#include <string>

#include "vdevicepaths.h"

namespace {

VDevicePaths takeOutOneByOne(const VString &parameters)
{
    const VString devicePrefix("/dev/");
    VDevicePaths result;
    VStringList elements = parameters.split(u':');
    const VStringList walked = elements;
    for (const VString &element : walked) {
        if (!element.startsWith(devicePrefix))
            continue;
        result.devicePaths.push_back(element);
        elements.removeAll(element);
    }
    result.options = elements.join(u':');
    return result;
}

struct Case {
    const char *parameters;
    VStringList devicePaths;
    const char *options;
};

TEST(DevicePaths, AreTakenOutInOrderWithDuplicatesAndTheOptionsKeepTheirPlaces)
{
    const Case cases[] = {
        {"", {}, ""},
        {"keymap=/a.vmap:/dev/input/event0::grab=1:", {"/dev/input/event0"}, "keymap=/a.vmap::grab=1:"},
        {"/dev/input/event1:grab=1:/dev/input/event0:/dev/input/event1",
         {"/dev/input/event1", "/dev/input/event0", "/dev/input/event1"}, "grab=1"},
        // Case-sensitive, untrimmed, and only at the start of an element.
        {"/DEV/input/event0: /dev/input/event0:keymap=/dev/kbd.vmap:/dev/", {"/dev/"},
         "/DEV/input/event0: /dev/input/event0:keymap=/dev/kbd.vmap"},
    };
    for (const Case &c : cases) {
        const VDevicePaths taken = takeDevicePaths(VString(c.parameters));
        EXPECT_EQ(taken.devicePaths, c.devicePaths) << c.parameters;
        EXPECT_EQ(taken.options, VString(c.options)) << c.parameters;
    }
}

TEST(DevicePaths, ALargeListGivesWhatTheSimpleWayGives)
{
    // 6,000 elements: 2,000 paths (500 distinct, four times each), options, empty elements.
    std::string parameters;
    for (int i = 0; i < 6000; ++i) {
        if (i > 0)
            parameters += ':';
        switch (i % 3) {
        case 0: parameters += "/dev/input/event" + std::to_string(i % 1500); break;
        case 1: parameters += i % 7 == 0 ? "" : "repeat-delay=" + std::to_string(i); break;
        default: parameters += i % 5 == 0 ? "/DEV/x" : "keymap=/dev/k" + std::to_string(i % 11); break;
        }
    }
    const VString text(parameters);
    const VDevicePaths simple = takeOutOneByOne(text);
    ASSERT_EQ(simple.devicePaths.size(), 2000u);

    const VDevicePaths taken = takeDevicePaths(text);
    EXPECT_EQ(taken.devicePaths, simple.devicePaths);
    EXPECT_EQ(taken.options, simple.options);
}

} // namespace

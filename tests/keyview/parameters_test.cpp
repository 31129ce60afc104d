// keyview's check of the EvdevKeyboard parameter string, held against the
// plugin's own parser: what keyview accepts, the plugin takes; what keyview
// warns about, the plugin passes over or reads as 0.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "parameter_check.h"
#include "scoped_environment.h"
#include "vkeyboardoptions.h"

namespace {

bool sameOptions(const VKeyboardOptions &a, const VKeyboardOptions &b)
{
    return a.keymapFile == b.keymapFile && a.disableZap == b.disableZap && a.enableCompose == b.enableCompose
        && a.repeatDelay == b.repeatDelay && a.repeatRate == b.repeatRate && a.grab == b.grab;
}

const VKeyboardOptions Defaults = parseKeyboardOptions(VString());

// An element that sets option to a value other than its default.
std::string exampleOf(const PluginOption &option)
{
    switch (option.value) {
    case PluginOption::Value::None: return std::string(option.name);
    case PluginOption::Value::Text: return std::string(option.name) + "/k.vmap";
    case PluginOption::Value::Integer: return std::string(option.name) + "7";
    }
    return {};
}

TEST(KeyviewParameters, EveryOptionInTheTableTakesEffectInThePluginAndPassesUnwarned)
{
    for (const PluginOption &option : pluginOptions()) {
        const std::string element = exampleOf(option);
        EXPECT_FALSE(sameOptions(parseKeyboardOptions(VString(element)), Defaults)) << element;
        EXPECT_EQ(checkPluginParameters(element), std::vector<std::string>{}) << element;
    }
}

const std::string OptionsAre =
    "; options are keymap=FILE, disable-zap, enable-compose, repeat-delay=MS, repeat-rate=MS, grab=N, "
    "hotplug, and device paths (/dev/...)";

struct Case {
    std::string element;
    std::string warning;  // empty: none
};

// Elements the plugin passes over: each draws a warning from keyview.
const Case PassedOver[] = {
    {"kemap=x", "unknown option 'kemap=x'" + OptionsAre},
    {"grab", "unknown option 'grab'" + OptionsAre},
    {"disable-zap=1", "unknown option 'disable-zap=1'" + OptionsAre},
    {"Enable-Compose", "unknown option 'Enable-Compose'" + OptionsAre},
    {"repeat_delay=5", "unknown option 'repeat_delay=5'" + OptionsAre},
    {" disable-zap", "unknown option ' disable-zap'" + OptionsAre},
    {"/tmp/event0", "'/tmp/event0' is not opened as a device: the plugin takes only paths that begin with /dev/"},
    {"/DEV/input/event0",
     "'/DEV/input/event0' is not opened as a device: the plugin takes only paths that begin with /dev/"},
    {"dev/input/event0",
     "'dev/input/event0' is not opened as a device: the plugin takes only paths that begin with /dev/"},
};

TEST(KeyviewParameters, ElementsThePluginPassesOverAreWarnedAbout)
{
    for (const Case &c : PassedOver) {
        EXPECT_TRUE(sameOptions(parseKeyboardOptions(VString(c.element)), Defaults)) << c.element;
        EXPECT_EQ(checkPluginParameters(c.element), std::vector<std::string>{c.warning});
    }
}

// Values the plugin cannot read as a number: it takes 0, and keyview says so.
const Case UnreadValues[] = {
    {"repeat-delay=abc", "option 'repeat-delay=abc': 'abc' is not a whole number, so the plugin reads 0"},
    {"repeat-rate=", "option 'repeat-rate=': '' is not a whole number, so the plugin reads 0"},
    {"grab=1x", "option 'grab=1x': '1x' is not a whole number, so the plugin reads 0"},
    {"grab=+-1", "option 'grab=+-1': '+-1' is not a whole number, so the plugin reads 0"},
    {"repeat-delay=2147483648",
     "option 'repeat-delay=2147483648': '2147483648' is not a whole number, so the plugin reads 0"},
};

TEST(KeyviewParameters, ValuesThatDoNotParseAreWarnedAboutAndReadAsZero)
{
    for (const Case &c : UnreadValues) {
        const std::string zero = c.element.substr(0, c.element.find('=') + 1) + "0";
        EXPECT_TRUE(sameOptions(parseKeyboardOptions(VString(c.element)), parseKeyboardOptions(VString(zero))))
            << c.element;
        EXPECT_EQ(checkPluginParameters(c.element), std::vector<std::string>{c.warning});
    }
    for (const std::string read : {"repeat-delay=-5", "repeat-rate=+40", "grab=0"})
        EXPECT_EQ(checkPluginParameters(read), std::vector<std::string>{}) << read;
}

TEST(KeyviewParameters, AWholeStringGivesOneWarningPerElementInOrder)
{
    EXPECT_EQ(checkPluginParameters("/dev/input/event0::kemap=x:grab=1:/tmp/k:repeat-rate=z:"),
              (std::vector<std::string>{
                  "unknown option 'kemap=x'" + OptionsAre,
                  "'/tmp/k' is not opened as a device: the plugin takes only paths that begin with /dev/",
                  "option 'repeat-rate=z': 'z' is not a whole number, so the plugin reads 0",
              }));
    EXPECT_EQ(checkPluginParameters(""), std::vector<std::string>{});
    EXPECT_EQ(checkPluginParameters("/dev/"), std::vector<std::string>{});
}

TEST(KeyviewParameters, HotplugIsTheManagersAndOfNoEffectBesideDevicePaths)
{
    EXPECT_TRUE(sameOptions(parseKeyboardOptions(VString("hotplug")), Defaults)) << "handlers pass it over";
    EXPECT_EQ(checkPluginParameters("grab=1:hotplug"), std::vector<std::string>{});
    EXPECT_EQ(checkPluginParameters("hotplug:/dev/input/event0"),
              std::vector<std::string>{
                  "'hotplug' has no effect beside device paths: the plugin attaches the devices named"});
    EXPECT_EQ(checkPluginParameters("Hotplug"), std::vector<std::string>{"unknown option 'Hotplug'" + OptionsAre});

    const std::pair<const char *, bool> asks[] = {
        {"hotplug", true}, {"grab=1:hotplug:", true}, {"hotplug:/dev/input/event0", false},
        {"", false},       {"Hotplug", false},        {"hotplug=1", false},
    };
    for (const auto &[parameters, watches] : asks)
        EXPECT_EQ(asksForHotplug(parameters), watches) << parameters;
}

TEST(KeyviewParameters, TheVariableReplacesTheRequestsParametersWhenNotEmpty)
{
    {
        const ScopedEnvironment variable("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", "grab=1");
        EXPECT_EQ(effectivePluginParameters("kemap=x"), "grab=1");
    }
    {
        const ScopedEnvironment variable("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", "");
        EXPECT_EQ(effectivePluginParameters("kemap=x"), "kemap=x");
    }
    const ScopedEnvironment unset("VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt);
    EXPECT_EQ(effectivePluginParameters("kemap=x"), "kemap=x");
}

} // namespace

// keyview's check of the EvdevKeyboard parameter string, held against the
// plugin's own readers: what keyview accepts, the plugin reads; what keyview
// warns about, the plugin passes over or reads as 0. And the grammar's table
// against both: every element in it is read by the reader it names, alone.

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "parameter_check.h"
#include "scoped_environment.h"
#include "vdevicepaths.h"
#include "vkeyboardmanageroptions.h"
#include "vkeyboardoptions.h"
#include "vkeyboardparameters.h"

// gtest shows the options by their fields (their bytes would include padding).
void PrintTo(const VKeyboardOptions &o, std::ostream *out)
{
    *out << "{keymap '" << o.keymapFile.toUtf8() << "', disable-zap " << o.disableZap << ", enable-compose "
         << o.enableCompose << ", repeat " << o.repeatDelay << "/" << o.repeatRate << ", grab " << o.grab << "}";
}

namespace {

using VKeyboardParameters::Element;
using VKeyboardParameters::Reader;
using VKeyboardParameters::Value;

const VKeyboardOptions Defaults = parseKeyboardOptions(VString());
const VKeyboardManagerOptions ManagerDefaults = parseKeyboardManagerOptions(VString());

// An element that sets a row to a value other than its default.
std::string exampleOf(const Element &row)
{
    switch (row.value) {
    case Value::None: return std::string(row.name);
    case Value::Text: return std::string(row.name) + "/k.vmap";
    case Value::Integer: return std::string(row.name) + "7";
    case Value::Choice: return std::string(row.shown.substr(0, row.shown.find('|')));
    }
    return {};
}

// Who in the plugin reads element: "handler", "manager", "device path", or
// "nobody"; "handler+manager" and the like would be a fault. Handlers are
// given a default keymap file, so that an empty "keymap=" shows too.
std::string readersOf(const std::string &element)
{
    const VString text(element), defaultFile("/default.vmap");
    std::string readers;
    const auto add = [&](bool reads, const char *who) {
        if (reads)
            readers += (readers.empty() ? "" : "+") + std::string(who);
    };
    add(parseKeyboardOptions(text, defaultFile) != parseKeyboardOptions(VString(), defaultFile), "handler");
    add(parseKeyboardManagerOptions(text) != ManagerDefaults, "manager");
    add(!takeDevicePaths(text).devicePaths.empty(), "device path");
    return readers.empty() ? "nobody" : readers;
}

const char *readerName(Reader reader)
{
    return reader == Reader::Handler ? "handler" : "manager";
}

bool acceptedByKeyview(const std::string &element)
{
    return checkPluginParameters(element).empty();
}

TEST(KeyviewParameters, EveryElementInTheTableIsReadByItsReaderAloneAndPassesUnwarned)
{
    for (const Element &row : VKeyboardParameters::Elements) {
        const std::string element = exampleOf(row);
        EXPECT_EQ(readersOf(element), readerName(row.reader)) << element;
        EXPECT_EQ(checkPluginParameters(element), std::vector<std::string>{}) << element;
    }
}

struct ReadCase {
    std::string element;
    std::string readers;  // as readersOf gives them
};

// Elements and near misses: keyview accepts each that the plugin reads and
// warns about each that it passes over.
const ReadCase ReadCases[] = {
    {"keymap=", "handler"},  // the built-in keymap, over a default file
    {"keymap=us", "handler"},
    {"enable-compose", "handler"},
    {"repeat-rate=-5", "handler"},
    {"hotplug", "manager"},
    {"keymap=system", "handler"},
    {"numlock=on", "handler"},
    {"vt", "manager"},
    {"vt=/dev/tty2", "manager"},
    {"vt=", "manager"},  // the controlling terminal, as "vt"
    {"/dev/input/event0", "device path"},
    {"/dev/", "device path"},
    {"/dev/hotplug", "device path"},
    {"kemap=x", "nobody"},
    {"keymap", "nobody"},
    {"Hotplug", "nobody"},
    {"hotplug=1", "nobody"},
    {"hotplug ", "nobody"},
    {" hotplug", "nobody"},
    {"VT", "nobody"},
    {"vt ", "nobody"},
    {"disable-zap=1", "nobody"},
    {"grab", "nobody"},
    {"numlock", "nobody"},
    {"/DEV/input/event0", "nobody"},
    {" /dev/input/event0", "nobody"},
};

TEST(KeyviewParameters, KeyviewAcceptsExactlyTheElementsThePluginReads)
{
    for (const ReadCase &c : ReadCases) {
        EXPECT_EQ(readersOf(c.element), c.readers) << c.element;
        EXPECT_EQ(acceptedByKeyview(c.element), c.readers != "nobody") << c.element;
    }
    // Read by nobody and harmless: keyview accepts it.
    EXPECT_EQ(readersOf(""), "nobody");
    EXPECT_TRUE(acceptedByKeyview(""));
}

// Near misses of every row's name, so that a row added later is held to the
// same rule. (Its value is left alone: keyview warns about a value that does
// not parse although the plugin reads it, as 0.)
std::vector<std::string> nearMissesOf(const Element &row)
{
    const std::string example = exampleOf(row);
    std::string capitalised = example;
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    std::vector<std::string> misses = {capitalised, " " + example};
    if (row.value == Value::None) {
        misses.push_back(example + " ");
        misses.push_back(example + "=1");
    } else {
        misses.push_back(std::string(row.name.substr(0, row.name.size() - 1)));
    }
    return misses;
}

TEST(KeyviewParameters, KeyviewAcceptsANearMissOfARowOnlyIfThePluginReadsIt)
{
    for (const Element &row : VKeyboardParameters::Elements)
        for (const std::string &miss : nearMissesOf(row))
            EXPECT_EQ(acceptedByKeyview(miss), readersOf(miss) != "nobody") << miss;
}

TEST(KeyviewParameters, TheTableIsOneThatLookupCanServe)
{
    for (const Element &row : VKeyboardParameters::Elements) {
        const std::string example = exampleOf(row);
        EXPECT_EQ(VKeyboardParameters::elementOf(std::string_view(example)), &row)
            << example << ": an earlier row takes it";
        EXPECT_EQ(VKeyboardParameters::elementOf(VString(example)), &row) << example;
        EXPECT_EQ(&VKeyboardParameters::element(row.id), &row) << row.name << ": its id is another row's";
        EXPECT_EQ(row.name.ends_with('='), row.value != Value::None) << row.name;
        EXPECT_EQ(row.name.find(':'), std::string_view::npos) << row.name << ": no element holds the separator";
        EXPECT_FALSE(VKeyboardParameters::isDevicePath(row.name)) << row.name;
        EXPECT_TRUE(row.shown.starts_with(row.name)) << row.shown;
        EXPECT_FALSE(row.help.empty()) << row.name;
    }
}

const std::string OptionsAre =
    "; options are keymap=FILE, disable-zap, enable-compose, repeat-delay=MS, repeat-rate=MS, grab=N, "
    "hotplug, numlock=on|off, vt, vt=/dev/ttyN, and device paths (/dev/...)";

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
    {"numlock=yes", "option 'numlock=yes': 'yes' is none of on|off, so the plugin passes it over"},
    {"numlock=", "option 'numlock=': '' is none of on|off, so the plugin passes it over"},
};

TEST(KeyviewParameters, ElementsThePluginPassesOverAreWarnedAbout)
{
    for (const Case &c : PassedOver) {
        EXPECT_EQ(parseKeyboardOptions(VString(c.element)), Defaults) << c.element;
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
        EXPECT_EQ(parseKeyboardOptions(VString(c.element)), parseKeyboardOptions(VString(zero))) << c.element;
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
    EXPECT_EQ(parseKeyboardOptions(VString("hotplug")), Defaults) << "handlers pass it over";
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

TEST(KeyviewParameters, VtIsTheManagersAndNamesTheControllingTerminalOrAPath)
{
    EXPECT_EQ(parseKeyboardOptions(VString("vt:vt=/dev/tty2")), Defaults) << "handlers pass it over";
    EXPECT_TRUE(takeDevicePaths(VString("vt=/dev/tty2")).devicePaths.empty()) << "not a device path";
    const std::pair<const char *, std::optional<VString>> vts[] = {
        {"", std::nullopt},
        {"vt", VString()},
        {"vt=", VString()},
        {"vt=/dev/tty2", VString("/dev/tty2")},
        {"vt=/dev/tty2:vt", VString()},
        {"vt:vt=/dev/tty3", VString("/dev/tty3")},
        {"/dev/input/event0:grab=1:vt=/dev/tty4", VString("/dev/tty4")},
    };
    for (const auto &[parameters, vt] : vts)
        EXPECT_EQ(parseKeyboardManagerOptions(VString(parameters)).vt, vt) << parameters;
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

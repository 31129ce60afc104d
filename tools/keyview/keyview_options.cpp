/*
 * Turns keyview's command line into a ParsedOptions and composes the text of --help. The parser
 * walks argv once, lets takeValue handle the options that carry a value, and stops at the first
 * error; a caller must look at error before it uses the options, which hold only what was read up
 * to then. The help text is two fixed blocks around a list generated from the plugin's table of
 * elements, the same table the parameter check reads. A -plugin value stays one string while
 * parsing and is split later by splitPluginRequest.
 */
#include "keyview_options.h"

#include <charconv>
#include <string_view>

#include "vkeyboardparameters.h"
#include "vversion.h"

// UsageBeforeParameters spells this line out again, so a change here has to be made there too.
const char *const KeyviewVersion = "keyview " VESK_VERSION "\n";

namespace {

using VKeyboardParameters::DevicePathPrefix;

// Where the descriptions of options and parameters begin, and the width they wrap at.
constexpr size_t DescriptionColumn = 28;
// Counted in bytes, indent included. A word longer than the 50 bytes right of the indent is not
// broken and runs past the limit.
constexpr size_t LineWidth = 78;

// Ends with the heading of the parameter list, so that the generated entries follow directly. The
// descriptions here are aligned by hand to DescriptionColumn.
const char *const UsageBeforeParameters =
    "keyview " VESK_VERSION "\n"
    "Usage: keyview [-plugin KEY[:PARAMETERS]]... [--json] [--debug] [--exit-after MS]\n"
    "       keyview --list-devices [--json]\n"
    "       keyview --restore-vt /dev/ttyN\n"
    "\n"
    "Shows what a keyboard input plugin tells the framework, as it happens: every\n"
    "key press, auto-repeat and release, every change of the keyboard modifiers,\n"
    "the number of attached keyboards, and the text typed so far.\n"
    "\n"
    "  -plugin KEY[:PARAMETERS]  load the input plugin answering to KEY with the\n"
    "                            parameter string PARAMETERS (may be repeated).\n"
    "                            Default: evdevkeyboard, which finds keyboards by\n"
    "                            itself. Its parameters are listed below.\n"
    "  --json                    one JSON object per line on standard output:\n"
    "                              {\"event\":\"key\",\"type\":6,\"key\":65,\"modifiers\":0,\n"
    "                               \"nativeScanCode\":38,\"nativeVirtualKey\":0,\n"
    "                               \"nativeModifiers\":0,\"text\":\"a\",\n"
    "                               \"autorepeat\":false,\"count\":1,\"code\":30,\n"
    "                               \"name\":\"KEY_A\",\"time\":5012345678}\n"
    "                              {\"event\":\"modifiers\",\"modifiers\":33554432}\n"
    "                              {\"event\":\"deviceCount\",\"type\":2,\"count\":1}\n"
    "                              {\"event\":\"quit\"}\n"
    "                              {\"event\":\"vt\",\"active\":false,\"vt\":1}\n"
    "                              {\"event\":\"group\",\"index\":1,\"name\":\"ru\"}\n"
    "                            (type 6 is a press, 7 a release; code and name\n"
    "                            the Linux key, time CLOCK_MONOTONIC in\n"
    "                            microseconds when keyview got the event; with\n"
    "                            vt, the VT left for another, and back with\n"
    "                            active true; keyview(1), JSON OUTPUT, has all)\n"
    "  --debug                   write the debug lines of vesk.nyx.input and\n"
    "                            vesk.nyx.input.keymap to standard error\n"
    "  --exit-after MS           end after MS milliseconds without any event\n"
    "  --list-devices            list every /dev/input/event* node: its name,\n"
    "                            whether evdevkeyboard takes it as a keyboard (and\n"
    "                            why not), its LEDs and auto-repeat; with --json,\n"
    "                            one JSON object per node and line:\n"
    "                              {\"node\":\"/dev/input/event0\",\"name\":\"...\",\n"
    "                               \"keyboard\":false,\"reason\":\"no Q key\",\n"
    "                               \"leds\":[\"num\",\"caps\"],\"repeat\":true,\n"
    "                               \"repeatDelay\":250,\"repeatPeriod\":33}\n"
    "                            (null for what the node could not be asked)\n"
    "  --restore-vt /dev/ttyN    give a VT back after a program that took it\n"
    "                            (vt) was killed with SIGKILL: its keyboard on\n"
    "                            (K_UNICODE) and its switching automatic\n"
    "  -V, --version             print keyview's version\n"
    "  -h, --help                show this text\n"
    "\n"
    "Parameters of evdevkeyboard, separated by ':':\n";

// The exit statuses told here must stay in step with main, which returns 2 for a parse error and 1
// when no plugin answers or no keyboard is attached.
const char *const UsageAfterParameters =
    "\n"
    "With hotplug, keyview waits for a keyboard when none is attached, and shows\n"
    "each keyboard that comes or goes with its node and name:\n"
    "  keyview -plugin evdevkeyboard:hotplug\n"
    "\n"
    "With vt, run on a VT (or with vt=/dev/ttyN), keyview shows each switch to\n"
    "another VT and back; nothing typed on the other VT reaches it:\n"
    "  keyview -plugin evdevkeyboard:vt\n"
    "\n"
    "keyview ends on Ctrl+Alt+Backspace (unless disable-zap is given), on SIGINT\n"
    "or SIGTERM (and with vt on SIGHUP), or after --exit-after; the devices are\n"
    "closed, any grab is released and a VT taken is given back. Warnings and\n"
    "debug lines go to standard error. Before it loads evdevkeyboard, keyview\n"
    "warns about each parameter the plugin would pass over (an unknown option, a\n"
    "value that is not a number, a path outside /dev/).\n"
    "\n"
    "Environment: VESK_PLUGIN_PATH (plugin directories, ':'-separated; an empty\n"
    "entry stands for the installed one), VESK_NYX_EVDEV_KEYBOARD_PARAMETERS\n"
    "(replaces the parameters of evdevkeyboard), VESK_KEYMAP_PATH (keymap\n"
    "directories for keymap=NAME, the same way), VESK_LOGGING_RULES (e.g.\n"
    "\"vesk.nyx.input.debug=true\").\n"
    "\n"
    "Reading /dev/input/event* needs read access to the device, and write access\n"
    "to set its LEDs: run as root or as a member of the 'input' group.\n"
    "\n"
    "Exit status: 0 when keyview ended normally (or listed the devices, or gave\n"
    "a VT back), 1 when no keyboard is attached (with hotplug keyview waits for\n"
    "one instead), no plugin answers, there is no device to list or the VT could\n"
    "not be given back, 2 for a wrong command line.\n";

// One entry of a list: the name indented, then its description from
// DescriptionColumn on, wrapped between words (on a line of its own when the
// name reaches that far).
void appendEntry(std::string &text, std::string_view name, std::string_view description)
{
    std::string line = "  " + std::string(name);
    const std::string indent(DescriptionColumn, ' ');
    // Leaves line at exactly DescriptionColumn bytes, so the width test below works the same on
    // continued lines as on the first.
    const auto wrap = [&] {
        text += line + '\n';
        line = indent;
    };
    // The extra 1 keeps at least one space after the name: a name of 25 bytes makes 27 with its
    // indent and stays, one of 26 gets its own line.
    if (line.size() + 1 > DescriptionColumn)
        wrap();
    line.resize(DescriptionColumn, ' ');
    // False while the line holds only the name or the indent. The first word then gets no space
    // before it and is never wrapped, so an overlong word cannot leave an empty line behind.
    bool lineHasWords = false;
    while (!description.empty()) {
        const size_t space = description.find(' ');
        const std::string_view word = description.substr(0, space);
        // The last word has no space after it, and npos + 1 would be 0: nothing would be removed
        // and the loop would not end.
        description.remove_prefix(space == std::string_view::npos ? description.size() : space + 1);
        // The 1 is the space before the word: at 70 bytes a word of 7 still fits (78), one of 8
        // wraps.
        if (lineHasWords && line.size() + 1 + word.size() > LineWidth) {
            wrap();
            lineHasWords = false;
        }
        if (lineHasWords)
            line += ' ';
        line += word;
        lineHasWords = true;
    }
    // The loop writes only lines that overflowed; the last one, or a name without a description,
    // is written here.
    text += line + '\n';
}

std::optional<int> positiveMilliseconds(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring end at the end of the text refuses "250ms", where parsing stops at the m. Empty
    // text and numbers too large for int come back as an error, and 0 and "-5" fail the last test.
    if (error != std::errc() || end != text.data() + text.size() || value <= 0)
        return std::nullopt;
    return value;
}

// The option in "-OPTION" or "--OPTION" (options may be written with one dash
// or two); empty for an argument that is no option.
std::string_view optionOf(std::string_view argument)
{
    // Tested before the single dash, which "--json" begins with too and which would leave "-json".
    if (argument.starts_with("--"))
        return argument.substr(2);
    if (argument.starts_with("-"))
        return argument.substr(1);
    // An empty option matches no name, so a plain word, "-" and "--" all end as unknown arguments.
    return {};
}

// The option NAME of argument as it was typed, with its one dash or two.
std::string typedOption(std::string_view argument, std::string_view name)
{
    return std::string(argument.substr(0, argument.starts_with("--") ? 2 : 1)) + std::string(name);
}

// Matches the option NAME with its value, "NAME VALUE" (the value taken from
// the next argument) or "NAME=VALUE".
bool takeValue(std::string_view option, std::string_view name, int argc, char **argv, int &index,
               std::string &value, std::string &error)
{
    // A true result means that the option is NAME, even if its value is missing and error is set,
    // so callers check error before they use value.
    if (!option.starts_with(name))
        return false;
    // A matching beginning is not enough: "plugins" leaves "s" here and is refused below as
    // another option.
    const std::string_view rest = option.substr(name.size());
    if (rest.starts_with("=")) {
        // "--plugin=" gives an empty value without an error; whether that is acceptable is left to
        // the caller.
        value = std::string(rest.substr(1));
        return true;
    }
    if (!rest.empty())
        return false;
    // index still points at the option here, so the message can repeat it with the dashes that
    // were typed.
    if (index + 1 >= argc) {
        error = "option " + typedOption(argv[index], name) + " needs a value";
        return true;
    }
    // Moves the caller's loop index too, so that the value is not parsed as an argument of its
    // own. It is taken whatever it looks like: "-plugin --json" asks for a plugin with the key
    // "--json".
    value = argv[++index];
    return true;
}

} // namespace

ParsedOptions parseKeyviewOptions(int argc, char **argv)
{
    ParsedOptions parsed;
    KeyviewOptions &options = parsed.options;
    // Stopping at the first error keeps its message from being replaced by a later one.
    for (int i = 1; i < argc && parsed.error.empty(); ++i) {
        const std::string_view argument = argv[i];
        const std::string_view option = optionOf(argument);
        std::string value;
        // The short forms are compared with their dash, so "--h" is not accepted, while "-help"
        // is. Parsing goes on after help or version, and a wrong argument further on still makes
        // the whole line an error.
        if (argument == "-h" || option == "help") {
            options.help = true;
        } else if (argument == "-V" || option == "version") {
            options.version = true;
        } else if (option == "json") {
            options.json = true;
        } else if (option == "debug") {
            options.debug = true;
        } else if (option == "list-devices") {
            options.listDevices = true;
        } else if (takeValue(option, "plugin", argc, argv, i, value, parsed.error)) {
            // The first test keeps the message of takeValue when the value was missing altogether;
            // this one is for a value given but empty.
            if (parsed.error.empty() && value.empty())
                parsed.error = "option " + typedOption(argument, "plugin") + " needs a plugin key";
            options.plugins.push_back(value);
        } else if (takeValue(option, "restore-vt", argc, argv, i, value, parsed.error)) {
            if (parsed.error.empty() && value.empty())
                parsed.error = "option " + typedOption(argument, "restore-vt") + " needs the path of a VT";
            // Given twice, the last path counts, unlike -plugin, which collects its values.
            options.restoreVt = value;
        } else if (takeValue(option, "exit-after", argc, argv, i, value, parsed.error)) {
            // Without this, the empty value would fail as a number below and replace the message
            // that a value is needed.
            if (!parsed.error.empty())
                break;
            options.exitAfterMs = positiveMilliseconds(value);
            if (!options.exitAfterMs)
                parsed.error = "option " + typedOption(argument, "exit-after")
                    + " needs a number of milliseconds greater than 0, not '" + value + "'";
        } else {
            parsed.error = "unknown argument '" + std::string(argument) + "'";
        }
    }
    // Filled in after the loop, so that a -plugin given replaces the default rather than joining
    // it.
    if (options.plugins.empty())
        options.plugins.push_back("evdevkeyboard");
    return parsed;
}

PluginRequest splitPluginRequest(const std::string &value)
{
    // Only the first colon splits, since the parameters are separated by colons themselves:
    // "evdevkeyboard:/dev/input/event3:hotplug" gives the key "evdevkeyboard" and the parameters
    // "/dev/input/event3:hotplug".
    const size_t colon = value.find(':');
    if (colon == std::string::npos)
        return {value, std::string()};
    return {value.substr(0, colon), value.substr(colon + 1)};
}

std::string keyviewUsage()
{
    std::string text = UsageBeforeParameters;
    // Device paths are recognised by their prefix and have no row in the table, so their entry is
    // written here, ahead of the rows.
    appendEntry(text, std::string(DevicePathPrefix) + "input/eventN",
                "attach this device instead of finding the keyboards; every element that begins with "
                    + std::string(DevicePathPrefix) + " is a device path, and any number may be given");
    for (const VKeyboardParameters::Element &row : VKeyboardParameters::Elements)
        appendEntry(text, row.shown, row.help);
    return text + UsageAfterParameters;
}

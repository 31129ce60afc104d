// keyview: a small evtest for keyboard input plugins. It loads input plugins
// the way the framework does, runs the event loop and shows what the plugins
// tell the framework (see --help).

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attached_keyboards.h"
#include "device_hints.h"
#include "device_list.h"
#include "device_problems.h"
#include "event_node.h"
#include "human_view.h"
#include "json_view.h"
#include "keymap_check.h"
#include "keyview_options.h"
#include "layout_groups.h"
#include "parameter_check.h"
#include "plugin_log.h"
#include "restore_vt.h"
#include "silence_timer.h"
#include "vcoreapplication.h"
#include "venvironment.h"
#include "vframeworkqueue.h"
#include "vguiapplication_p.h"
#include "vinputdevicemanager.h"
#include "vkeymapname_search.h"
#include "vlogging.h"
#include "vpluginloader.h"
#include "vt_switches.h"

namespace {

constexpr const char *DebugRules = "vesk.nyx.input.debug=true;vesk.nyx.input.keymap.debug=true";
// The user's logging rules, in force unless --debug replaces them.
constexpr const char *LoggingRulesVariable = "VESK_LOGGING_RULES";

void explainPluginDirectories()
{
    std::cerr << "keyview: plugin directories searched:";
    for (const VString &directory : VGenericPluginFactory::pluginDirectories())
        std::cerr << ' ' << directory.toUtf8() << "/generic";
    std::cerr << "\nkeyview: set VESK_PLUGIN_PATH to the directory that holds generic/<module>.so\n";
}

void explainPluginKeys()
{
    const VStringList keys = VGenericPluginFactory::keys();
    if (keys.empty())
        return;
    std::cerr << "keyview: plugin keys on offer:";
    for (const VString &key : keys)
        std::cerr << ' ' << key.toUtf8();
    std::cerr << '\n';
}

// The parameters each EvdevKeyboard request names with -plugin, in order.
std::vector<std::string> evdevKeyboardRequests(const std::vector<std::string> &requests)
{
    std::vector<std::string> parameters;
    for (const std::string &request : requests)
        if (const PluginRequest plugin = splitPluginRequest(request); isEvdevKeyboardKey(plugin.key))
            parameters.push_back(plugin.parameters);
    return parameters;
}

// The lines that lines makes of each parameter string, a string given twice told once.
void tellOnce(const std::vector<std::string> &parameterStrings,
              std::vector<std::string> (*lines)(const std::string &parameters))
{
    std::vector<std::string> told;
    for (const std::string &parameters : parameterStrings) {
        if (std::find(told.begin(), told.end(), parameters) != told.end())
            continue;
        told.push_back(parameters);
        for (const std::string &line : lines(parameters))
            std::cerr << "keyview: " << line << '\n';
    }
}

// Before the plugin is loaded: that the variable replaces what -plugin gave,
// then what of the parameters the plugin reads it would pass over.
void warnAboutPluginParameters(const std::vector<std::string> &requested, const std::vector<std::string> &effective)
{
    tellOnce(requested, [](const std::string &parameters) {
        const std::string note = replacedParametersNote(parameters);
        return note.empty() ? std::vector<std::string>{} : std::vector<std::string>{note};
    });
    tellOnce(effective, [](const std::string &parameters) { return checkPluginParameters(parameters); });
}

// The discovery's warning names the node only; keyview asks the node why. True
// when a reason is one that the 'input' group would cure.
bool explainUndiscoveredNodes(const DeviceProblems &problems)
{
    bool permissionDenied = false;
    for (const std::string &node : problems.undiscoveredNodes()) {
        const EventNodeReport report = probeEventNode(node);
        if (report.openError == 0)
            continue;  // it opens by now
        std::cerr << "keyview: " << node << ' ' << report.notKeyboardBecause << '\n';
        permissionDenied = permissionDenied || isPermissionError(report.openError);
    }
    return permissionDenied;
}

void explainFailedKeymaps(const DeviceProblems &problems)
{
    for (const std::string &file : problems.failedKeymaps()) {
        // A name that no keymap directory has: the warning names what was given.
        if (isKeymapName(VString::fromLocal8Bit(file))) {
            const std::vector<std::string> lines = explainUnknownKeymapName(file);
            std::cerr << "keyview: typing with the built-in US layout: " << file << ": " << lines.front() << '\n';
            for (size_t i = 1; i < lines.size(); ++i)
                std::cerr << "keyview: " << file << ": " << lines[i] << '\n';
            continue;
        }
        std::string problem = keymapFileProblem(file);
        if (problem.empty())
            problem = "the plugin could not load it";
        std::cerr << "keyview: typing with the built-in US layout: " << file << ": " << problem << '\n';
    }
}

// Whether an EvdevKeyboard request asks for something.
bool anyAsks(const std::vector<std::string> &evdevParameters, bool (*asks)(std::string_view parameters))
{
    return std::any_of(evdevParameters.begin(), evdevParameters.end(),
                       [asks](const std::string &parameters) { return asks(parameters); });
}

} // namespace

int main(int argc, char **argv)
{
    const ParsedOptions parsed = parseKeyviewOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << "keyview: " << parsed.error << "\nTry 'keyview --help'.\n";
        return 2;
    }
    const KeyviewOptions &options = parsed.options;
    if (options.help) {
        std::cout << keyviewUsage();
        return 0;
    }
    if (options.version) {
        std::cout << KeyviewVersion;
        return 0;
    }
    if (options.listDevices)
        return listEventNodes(options.json, stdout) ? 0 : 1;
    if (options.restoreVt)
        return restoreVt(*options.restoreVt);
    const std::vector<std::string> requestedParameters = evdevKeyboardRequests(options.plugins);
    std::vector<std::string> evdevParameters;
    for (const std::string &parameters : requestedParameters)
        evdevParameters.push_back(effectivePluginParameters(parameters));
    warnAboutPluginParameters(requestedParameters, evdevParameters);

    VCoreApplication application(argc, argv);

    JsonView jsonView(stdout);
    HumanView humanView(stdout);
    const bool hotplug = anyAsks(evdevParameters, asksForHotplug);
    const bool vt = anyAsks(evdevParameters, asksForVt);
    LineView *view = options.json ? static_cast<LineView *>(&jsonView) : &humanView;
    // Before the plugin is loaded, so that they hear every attach, every VT
    // switch and every switch of the layout group; they go after the plugin.
    PluginLog pluginLog(options.debug ? std::string(DebugRules) : vgetenv(LoggingRulesVariable).value_or(""));
    DeviceProblems problems(pluginLog);
    std::optional<AttachedKeyboards> attachedKeyboards;
    if (hotplug && !options.json) {
        attachedKeyboards.emplace(pluginLog);
        humanView.showAttachedKeyboards(*attachedKeyboards);
    }
    std::optional<VtSwitches> vtSwitches;
    if (vt)
        vtSwitches.emplace(pluginLog, [view](bool active, int number) { view->vtChanged(active, number); });
    LayoutGroups layoutGroups(pluginLog);
    jsonView.showLayoutGroups(layoutGroups);
    humanView.showLayoutGroups(layoutGroups);
    const VFrameworkQueue::Registration viewRegistration(view);
    std::unique_ptr<SilenceTimer> silence;
    if (options.exitAfterMs)
        silence = std::make_unique<SilenceTimer>(*options.exitAfterMs);
    const VFrameworkQueue::Registration silenceRegistration(silence.get());

    std::vector<std::unique_ptr<VObject>> inputs;
    for (const std::string &request : options.plugins) {
        const PluginRequest plugin = splitPluginRequest(request);
        VObject *input = VGenericPluginFactory::create(VString::fromLocal8Bit(plugin.key),
                                                       VString::fromLocal8Bit(plugin.parameters));
        if (!input) {
            std::cerr << "keyview: no input plugin answers to the key '" << plugin.key << "'\n";
            explainPluginKeys();
            explainPluginDirectories();
            return 1;
        }
        inputs.emplace_back(input);
    }

    explainReadOnlyNodes(problems.readOnlyNodes());
    const bool undiscoveredForPermission = explainUndiscoveredNodes(problems);
    if (problems.permissionDenied() || undiscoveredForPermission)
        explainDeviceAccess();
    if (problems.missingNode())
        explainMissingNode();
    if (problems.notEventDevice())
        explainNotEventDevice();
    explainFailedKeymaps(problems);
    const int keyboards =
        VGuiApplicationPrivate::inputDeviceManager()->deviceCount(VInputDeviceManager::DeviceTypeKeyboard);
    if (keyboards == 0 && hotplug) {
        std::cerr << "keyview: waiting for a keyboard to be plugged in…\n";
    } else if (keyboards == 0) {
        std::cerr << "keyview: no keyboard is attached: ";
        if (problems.deviceOpenFailed())
            std::cerr << "the keyboard devices could not be opened\n";
        else if (!inputDirectoryExists())
            explainNoInputDirectory();
        else
            std::cerr << "no event device with a Q key was found under /dev/input/ and none was named\n"
                         "keyview: name one with -plugin evdevkeyboard:/dev/input/eventN\n";
        return 1;
    }
    if (!options.json)
        std::cout << "keyview: watching; Ctrl+Alt+Backspace or Ctrl+C ends" << std::endl;

    // What the plugins told while attaching is handed over by the loop's first
    // dispatch, so that by the first line keyview is ready for SIGINT/SIGTERM.
    VCoreApplication::exec();
    // Devices are closed and grabs released here, before the views go.
    inputs.clear();
    if (!options.json)
        humanView.finish();
    return 0;
}

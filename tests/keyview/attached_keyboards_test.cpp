// keyview's reading of the keyboard manager's lines (AttachedKeyboards) held
// against the manager itself: each count the framework is told comes with
// the keyboards attached and detached for it, also when several counts are
// handed over at once.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "attached_keyboards.h"
#include "emulated_devices.h"
#include "log_capture.h"
#include "recording_receiver.h"
#include "scoped_environment.h"
#include "vevdevkeyboardmanager.h"

namespace {

const VString e0("/dev/input/event0"), e1("/dev/input/event1");

// One action on the manager and what must be shown after it. The steps of a test share one
// manager, so each starts from the keyboards the one before it left attached.
struct Step {
    const char *what;
    std::function<void()> act;
    std::vector<std::string> shown;  // as keyview's view shows them, "count N" for the count line
};

class KeyviewAttachedKeyboards : public ::testing::Test {
protected:
    KeyviewAttachedKeyboards()
    {
        // The two keyboards differ in name alone, so the name in a line tells which one it is
        // about.
        EmulatedDeviceDescription a = EmulatedDeviceDescription::keyboard(), b = a;
        a.name = "Vesk Keyboard A";
        b.name = "Vesk Keyboard B";
        testbed.addDevice("input/event0", a);
        testbed.addDevice("input/event1", b);
    }

    // What keyview would show for the counts told since the last call.
    std::vector<std::string> shown(AttachedKeyboards &attached)
    {
        RecordingReceiver::flush();
        std::vector<std::string> lines;
        // One report is taken for each count, in the order the counts arrived. Skipping or
        // repeating a call would put the changes beside the wrong count.
        for (const auto &[type, count] : receiver.deviceCounts()) {
            for (const AttachedKeyboards::Change &change : attached.nextCountReport())
                lines.push_back((change.attached ? "attached " : "detached ") + change.node + " " + change.name);
            lines.push_back("count " + std::to_string(count));
        }
        // Emptied so that the next call shows only counts told after this one.
        receiver.clear();
        return lines;
    }

    // Declared first, so the variable is already unset when the other members are made and cannot
    // bring in keyboards of its own.
    const ScopedEnvironment noVariable{"VESK_NYX_EVDEV_KEYBOARD_PARAMETERS", std::nullopt};
    EmulatedTestbed testbed;
    LogCapture log;
    RecordingReceiver receiver;
};

TEST_F(KeyviewAttachedKeyboards, EachCountComesWithTheKeyboardsThatChangedIt)
{
    // The log reader has to exist before the manager, whose constructor already attaches the first
    // keyboard.
    PluginLog pluginLog("");
    AttachedKeyboards attached(pluginLog);
    const std::string a = "/dev/input/event0 Vesk Keyboard A", b = "/dev/input/event1 Vesk Keyboard B";
    std::unique_ptr<VEvdevKeyboardManager> manager;
    // Attaching event0 again gives two changes under a single count 2, while detaching and
    // attaching event1 in one step gives counts 1 and 2, each with its own change. The steps
    // without an effect must yield no count at all.
    const Step steps[] = {
        {"named at start", [&] { manager = std::make_unique<VEvdevKeyboardManager>(e0); },
         {"attached " + a, "count 1"}},
        {"attached", [&] { manager->attachKeyboard(e1); }, {"attached " + b, "count 2"}},
        {"no such node", [&] { manager->attachKeyboard(VString("/dev/input/event9")); }, {}},
        {"attached again", [&] { manager->attachKeyboard(e0); }, {"detached " + a, "attached " + a, "count 2"}},
        {"gone and back in one go", [&] { manager->detachKeyboard(e1), manager->attachKeyboard(e1); },
         {"detached " + b, "count 1", "attached " + b, "count 2"}},
        {"attached again, and the node refuses",
         [&] { testbed.makeUnopenable("input/event1"), manager->attachKeyboard(e1); }, {"detached " + b, "count 1"}},
        {"detached", [&] { manager->detachKeyboard(e0); }, {"detached " + a, "count 0"}},
        {"detached again", [&] { manager->detachKeyboard(e0); }, {}},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(shown(attached), step.shown) << step.what;
    }
}

TEST_F(KeyviewAttachedKeyboards, PassesTheManagersLinesOnOnlyWhenTheRulesShowThem)
{
    for (const bool shownByRules : {false, true}) {
        // The fixture's log lasts through both rounds, so lines of the first would otherwise be
        // found in the second.
        log.clear();
        {
            PluginLog pluginLog(shownByRules ? "vesk.nyx.input.debug=true" : "");
            AttachedKeyboards attached(pluginLog);
            VEvdevKeyboardManager manager(VString("/dev/input/event9:") + e0);
            // The missing event9 adds nothing, so there is one attached line and one count line.
            // Both rounds expect them: the changes are read even when the rules hide the lines
            // they come from.
            EXPECT_EQ(shown(attached).size(), 2u);
        }
        EXPECT_TRUE(log.contains("Failed to open keyboard device /dev/input/event9")) << "warnings always";
        EXPECT_EQ(log.contains("Adding keyboard at"), shownByRules);
    }
}

} // namespace

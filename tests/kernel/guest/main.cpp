// The guest side of the kernel test tier: runs the named cases against the
// real input subsystem and keyview, prints a verdict per case, and exits 0
// only when every case passed.
//
//   vesk-kernel-guest --keyview <path> <case>...

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "guest_setup.h"
#include "session.h"

namespace {

// Pairs the name given on the command line with the function that runs the case.
struct CaseEntry {
    std::string_view name;
    void (*run)(CaseContext &);
};

// findCase searches this table and usage prints it in this order, so an entry added here is at
// once runnable and listed. The array's size follows from its initialisers.
constexpr std::array cases{
    CaseEntry{"discovery", runDiscoveryCase},   CaseEntry{"typing", runTypingCase},
    CaseEntry{"typing-de", runGermanKeymapCase}, CaseEntry{"autorepeat", runAutorepeatCase},
    CaseEntry{"leds", runLedCase},
    CaseEntry{"leds-at-start", runLedAtStartCase}, CaseEntry{"repeat-options", runRepeatOptionsCase},
    CaseEntry{"grab", runGrabCase},             CaseEntry{"unplug", runUnplugCase},
    CaseEntry{"dropped-events", runDroppedEventsCase}, CaseEntry{"dropped-flood", runDroppedFloodCase},
    CaseEntry{"zap", runZapCase},               CaseEntry{"terminate", runTerminateCase},
    CaseEntry{"hotplug", runHotplugCase},       CaseEntry{"hotplug-cycles", runHotplugCyclesCase},
    CaseEntry{"hotplug-overflow", runHotplugOverflowCase}, CaseEntry{"no-hotplug", runNoHotplugCase},
    CaseEntry{"console-keymaps", runConsoleKeymapsCase},
    CaseEntry{"vt-typing", runVtTypingCase},    CaseEntry{"vt-switch", runVtSwitchCase},
    CaseEntry{"vt-restore", runVtRestoreCase},
    CaseEntry{"hotplug-descriptors", runHotplugDescriptorsCase},
};

const CaseEntry *findCase(std::string_view name)
{
    // Taken by reference, because the returned pointer must point into the table and not at a loop
    // copy.
    for (const auto &entry : cases)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

int usage()
{
    std::printf("usage: vesk-kernel-guest --keyview <path> <case>...\ncases:");
    // A string_view need not end in a zero byte, so the precision bounds what %s reads; printf
    // takes that precision as an int.
    for (const auto &entry : cases)
        std::printf(" %.*s", int(entry.name.size()), entry.name.data());
    std::printf("\n");
    // 2 keeps a command line that cannot be run, and --help, apart from the 1 of a failed case.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string keyview;
    std::vector<std::string_view> names;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // As the last argument, --keyview has no value to take and ends up among the names, which
        // leads to the usage text or to an UNKNOWN verdict.
        if (argument == "--keyview" && i + 1 < argc)
            keyview = argv[++i];
        else if (argument == "--help")
            return usage();
        else
            names.push_back(argument);
    }
    if (keyview.empty() || names.empty())
        return usage();

    // The set-up's result seeds the verdict: if it fails, the cases still run, but the exit status
    // is 1 whatever they report.
    bool allPassed = quietenConsoleKeyboard();
    for (std::string_view name : names) {
        const CaseEntry *entry = findCase(name);
        if (!entry) {
            std::printf("CASE %.*s UNKNOWN\n", int(name.size()), name.data());
            // A misspelt name fails the run but does not stop the names after it.
            allPassed = false;
            continue;
        }
        // A new report for each name, so one case's failure does not colour the next verdict; a
        // name given twice runs twice.
        CaseReport report(name);
        CaseContext context{keyview, report};
        auto started = std::chrono::steady_clock::now();
        std::printf("CASE %.*s ...\n", int(name.size()), name.data());
        // Flushed before the case runs, so the log names the case even if it hangs or crashes.
        std::fflush(stdout);
        try {
            entry->run(context);
        } catch (const CaseCannotStart &) {
            // The report says why; the case has nothing more to check.
        }
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        std::printf("CASE %.*s %s (%lld ms)\n", int(name.size()), name.data(), report.passed() ? "PASS" : "FAIL",
                    static_cast<long long>(elapsed.count()));
        std::fflush(stdout);
        allPassed = allPassed && report.passed();
    }
    return allPassed ? 0 : 1;
}

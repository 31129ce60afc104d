// Typing with and without "vt" on a real VT: the kernel's console puts what
// is typed into the input queue of the VT on screen (a shell or a getty would
// read it) unless the plugin has taken the VT, and a terminal that is no VT
// is warned about and changes nothing.

#include <linux/input.h>
#include <linux/kd.h>

#include <string>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "session.h"
#include "virtual_terminal.h"
#include "vt_session.h"

namespace {

constexpr std::string_view NotTaken = "evdevkeyboard: not taking a VT:";

struct TypingRow {
    std::vector<std::string> options;
    bool reachesTty;      // what is typed also lands in VT 1's input queue
    std::string warning;  // the one warning on standard error, if any
};

const TypingRow rows[] = {
    {{}, true, ""},  // without vt: the probe sees the typing
    {{"vt=/dev/tty1"}, false, ""},
    {{"vt=/dev/ttyS0"}, true, "evdevkeyboard: not taking a VT: /dev/ttyS0 is not a VT"},  // a serial line
    {{"vt=/dev/null"}, true, "evdevkeyboard: not taking a VT: /dev/null is not a VT"},
};

std::string describe(const std::vector<std::string> &options)
{
    return options.empty() ? std::string("without vt") : options[0];
}

} // namespace

void runVtTypingCase(CaseContext &context)
{
    CaseReport &report = context.report;
    TypingConsole console(report);
    if (!console.ready())
        return;
    auto session = openKeyboard(context, DeviceDescription::keyboard("vesk vt typing keyboard"));
    VirtualTerminal tty1(FirstVt, report);
    const std::string typed = "quiet";

    for (const TypingRow &row : rows) {
        const std::string what = describe(row.options);
        tty1.discardInput();
        if (!startKeyviewOn(context, session, row.options))
            continue;
        const bool takes = row.warning.empty() && !row.options.empty();
        if (takes)
            expectTaken(report, FirstVt, what);

        Typist typist;
        playStrokes(context, *session.keyboard, *session.keyview, typist.type(typed), 0, "typing " + what);
        const std::optional<int> queued = tty1.pendingInput();
        const int expected = row.reachesTty ? int(typed.size()) : 0;
        report.expect(queued == expected, what + ": " + std::to_string(expected) + " bytes reach VT 1's input queue, " +
                                              (queued ? std::to_string(*queued) : std::string("(query failed)")));

        const std::string &errors = session.keyview->errorOutput();
        report.expect(occurrences(errors, NotTaken) == (row.warning.empty() ? 0u : 1u),
                      what + ": " + (row.warning.empty() ? "no warning" : "one warning") + "; stderr: " + errors);
        if (!row.warning.empty())
            report.expect(errors.find(row.warning) != std::string::npos, what + ": warns \"" + row.warning + "\"");
        if (terminateCleanly(report, *session.keyview) && takes)
            expectGivenBack(report, FirstVt, K_UNICODE, what + ", after SIGTERM");
    }
}

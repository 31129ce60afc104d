// Options applied to the real device: the repeat settings the kernel holds
// afterwards, and the exclusive grab.

#include <linux/input.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "case_context.h"
#include "case_report.h"
#include "event_node.h"
#include "session.h"
#include "uinput_device.h"

using namespace std::chrono_literals;

namespace {

// Delay before period, in milliseconds, the order EVIOCGREP uses.
std::string repeatText(const std::optional<std::array<int, 2>> &repeat)
{
    return repeat ? std::to_string((*repeat)[0]) + "/" + std::to_string((*repeat)[1]) : "(query failed)";
}

// One start of keyview with its options; both pairs hold the delay first and the period second, in
// milliseconds.
struct RepeatRow {
    std::vector<std::string> options;
    std::array<int, 2> before;  // set on the device before keyview starts
    std::array<int, 2> after;   // what EVIOCGREP gives while keyview runs
    const char *what;
};

// Each row starts from settings that differ from what it expects, so a
// device left alone cannot pass by accident.
const RepeatRow repeatRows[] = {
    {{}, {250, 33}, {400, 80}, "no options set the default 400/80"},
    {{"repeat-delay=250", "repeat-rate=33"}, {400, 80}, {250, 33}, "repeat-delay=250:repeat-rate=33"},
    {{"repeat-delay=0"}, {500, 60}, {500, 60}, "repeat-delay=0 leaves the device's own"},
    {{"repeat-rate=0"}, {520, 40}, {520, 40}, "repeat-rate=0 leaves the device's own"},
};

// For a key record, value 1 is a press, 0 a release and 2 a repeat.
bool hasKeyRecord(const std::vector<input_event> &records, int code, int value)
{
    for (const auto &record : records)
        if (record.type == EV_KEY && record.code == code && record.value == value)
            return true;
    return false;
}

size_t keyRecordCount(const std::vector<input_event> &records)
{
    size_t count = 0;
    // The comparison adds 1 for a key record and 0 for others, such as the EV_SYN that closes each
    // report.
    for (const auto &record : records)
        count += record.type == EV_KEY;
    return count;
}

} // namespace

void runRepeatOptionsCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto session = openKeyboard(context, DeviceDescription::repeatingKeyboard("vesk repeat options keyboard"));
    // References, because every row below starts keyview anew in the same session.
    auto &[keyboard, node, keyview] = session;
    auto initial = node.repeat();
    report.note("a new uinput keyboard repeats with " + repeatText(initial));
    report.expect(initial && (*initial)[0] == 250 && (*initial)[1] == 33,
                  "the kernel gives a new device 250/33, got " + repeatText(initial));

    // The rows share one device, so each writes its `before` pair first and does not depend on
    // what the row before left. A row that cannot be set up is skipped and the others still run.
    for (const RepeatRow &row : repeatRows) {
        if (!report.expect(node.setRepeat(row.before[0], row.before[1]), std::string("EVIOCSREP before ") + row.what))
            continue;
        if (!startKeyviewOn(context, session, row.options))
            continue;
        // Read while keyview is still running. In the third row only the delay is 0, yet the
        // period has to stay too: 500/60 before and after.
        auto repeat = node.repeat();
        report.expect(repeat && *repeat == row.after, std::string(row.what) + ": EVIOCGREP gives " +
                                                          std::to_string(row.after[0]) + "/" +
                                                          std::to_string(row.after[1]) + ", got " + repeatText(repeat));
        terminateCleanly(report, *keyview);
    }
}

void runGrabCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto session = openKeyboard(context, DeviceDescription::keyboard("vesk grab keyboard"));
    auto &[keyboard, reader, keyview] = session;
    // The result is only noted, not checked.
    int ungrabError = reader.grab(0);
    report.note(std::string("EVIOCGRAB 0 on a descriptor without a grab gives ") +
                (ungrabError ? std::strerror(ungrabError) : "success"));
    if (!startKeyviewOn(context, session, {"grab=1"}))
        return;
    // Empties the reader, so that what it holds later arrived after keyview took its grab.
    reader.takeRecords();
    int grabError = reader.grab(1);
    // The grab belongs to one open descriptor, and the kernel refuses another one with EBUSY.
    // `grab` returns 0 on success, otherwise the error number.
    report.expect(grabError == EBUSY, std::string("a second grab while keyview holds one is refused with EBUSY, got ") +
                                          (grabError ? std::strerror(grabError) : "success"));

    Typist typist;
    playStrokes(context, *keyboard, *keyview, typist.type("Grab"), 0, "typing on the grabbed keyboard");
    // Taken before keyview is stopped, so the records cover just the time of the grab.
    auto whileGrabbed = reader.takeRecords();
    report.expect(keyRecordCount(whileGrabbed) == 0, "a second reader sees no key record while keyview grabs, it saw " +
                                                         std::to_string(keyRecordCount(whileGrabbed)));
    // The kernel drops a grab when its descriptor is closed, at the latest when the process exits;
    // the tap below must not come earlier.
    if (!terminateCleanly(report, *keyview))
        return;

    keyboard->tap(KEY_C);
    std::vector<input_event> afterExit;
    auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    // Press and release may arrive in different reads, so the records are gathered. The release
    // comes last, which makes it the one to wait for.
    while (!hasKeyRecord(afterExit, KEY_C, 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        auto records = reader.takeRecords();
        afterExit.insert(afterExit.end(), records.begin(), records.end());
    }
    report.expect(hasKeyRecord(afterExit, KEY_C, 1) && hasKeyRecord(afterExit, KEY_C, 0),
                  "once keyview has exited the second reader sees the press and release of C");
}

// Events dropped with more than one read's worth queued past the drop: in
// each round keyview is stopped while frames as a USB keyboard sends them
// (MSC_SCAN, key, SYN_REPORT) press and release modifiers and letters, far
// more than the 64 records the kernel queues for one reader; then keyview
// goes on. What it has told the framework must agree with the kernel's key
// state: no key held that the kernel has up, every modifier the kernel has
// down held, no release without its press, and the next key typed carries
// the kernel's modifiers. How many records the kernel leaves past its drop
// depends on the number of frames, so the rounds vary it.

#include <linux/input.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "case_context.h"
#include "case_report.h"
#include "device_description.h"
#include "expected_lines.h"
#include "keyview_process.h"
#include "process_status.h"
#include "session.h"
#include "uinput_device.h"

namespace {

constexpr int Rounds = 40;
// The handler reads at most this many records at a time.
constexpr size_t ReadRecords = 32;
// Far more records than the kernel queues for one reader (3 per frame).
constexpr int FewestFrames = 22;
constexpr int MostFrames = 60;

struct FloodKey {
    int code;
    uint32_t modifier;  // the framework's flag while it is down; 0 for a letter
};

// One key per modifier: two keys of one modifier share its bit in the keymap,
// so letting go of one of them ends the modifier whatever the other does.
constexpr FloodKey FloodKeys[] = {
    {KEY_LEFTSHIFT, FrameworkModifier::Shift},
    {KEY_LEFTCTRL, FrameworkModifier::Control},
    {KEY_LEFTALT, FrameworkModifier::Alt},
    {KEY_X, 0},
    {KEY_C, 0},
    {KEY_V, 0},
};

uint32_t modifiersOf(const std::set<int> &down)
{
    uint32_t modifiers = 0;
    for (const FloodKey &key : FloodKeys)
        if (down.count(key.code))
            modifiers |= key.modifier;
    return modifiers;
}

bool isModifier(int code)
{
    return std::any_of(std::begin(FloodKeys), std::end(FloodKeys),
                       [&](const FloodKey &key) { return key.code == code && key.modifier != 0; });
}

std::string codesText(const std::set<int> &codes)
{
    std::string text;
    for (int code : codes)
        text += (text.empty() ? "" : " ") + std::to_string(code);
    return "{" + text + "}";
}

// The framework's view as keyview's key lines tell it: the keys whose last
// event was a press, kept up to date line by line.
class FrameworkView {
public:
    explicit FrameworkView(const KeyviewProcess &keyview) : m_keyview(keyview), m_seen(keyview.lines().size()) {}

    // Takes the lines that arrived since the last call.
    void update()
    {
        const std::vector<JsonLine> &lines = m_keyview.lines();
        for (; m_seen < lines.size(); ++m_seen) {
            const JsonLine &line = lines[m_seen];
            const auto scanCode = line.number("nativeScanCode");
            if (!line.isEvent("key") || !scanCode)
                continue;
            const int code = int(*scanCode) - 8;
            if (line.number("type") == ExpectedLine::KeyPress)
                m_held.insert(code);
            else if (!m_held.erase(code))
                m_releasesWithoutPress.insert(code);
        }
    }
    const std::set<int> &held() const { return m_held; }
    // Keys released in the framework that it did not hold; taken.
    std::set<int> takeReleasesWithoutPress() { return std::exchange(m_releasesWithoutPress, {}); }

private:
    const KeyviewProcess &m_keyview;
    size_t m_seen;
    std::set<int> m_held;
    std::set<int> m_releasesWithoutPress;
};

// The line of the first key event of code and type after line `from`, or null.
const JsonLine *keyLine(const std::vector<JsonLine> &lines, size_t from, int code, int type)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].isEvent("key") && lines[i].number("nativeScanCode") == code + 8 && lines[i].number("type") == type)
            return &lines[i];
    return nullptr;
}

// The framework's keyboard modifiers told last before line `at`; nothing when none was.
std::optional<int64_t> modifiersBefore(const std::vector<JsonLine> &lines, const JsonLine *at)
{
    for (size_t i = size_t(at - lines.data()); i-- > 0;)
        if (lines[i].isEvent("modifiers"))
            return lines[i].number("modifiers");
    return std::nullopt;
}

bool waitForKeyLine(KeyviewProcess &keyview, size_t from, int code, int type)
{
    return keyview.waitFor(
        [&](const std::vector<JsonLine> &lines) { return keyLine(lines, from, code, type) != nullptr; }, AnswerTimeout);
}

bool waitUntilStopped(const KeyviewProcess &keyview)
{
    const auto deadline = KeyviewProcess::Clock::now() + AnswerTimeout;
    while (processState(keyview.pid()) != 'T') {
        if (KeyviewProcess::Clock::now() >= deadline)
            return false;
        usleep(1000);
    }
    return true;
}

// Records queued past the last SYN_DROPPED; -1 when nothing was dropped.
long recordsPastDrop(const std::vector<input_event> &queue)
{
    for (size_t i = queue.size(); i-- > 0;)
        if (queue[i].type == EV_SYN && queue[i].code == SYN_DROPPED)
            return long(queue.size() - i - 1);
    return -1;
}

std::set<int> asSet(const std::optional<std::vector<int>> &codes)
{
    return codes ? std::set<int>(codes->begin(), codes->end()) : std::set<int>{};
}

}  // namespace

void runDroppedFloodCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, node, keyview] =
        startOnKeyboard(context, DeviceDescription::scanningKeyboard("vesk flooded keyboard"));
    FrameworkView view(*keyview);
    std::mt19937 random(19);
    std::set<int> down;  // as this case pressed them; the kernel's state is asked besides

    int pastOneRead = 0, viewWrong = 0, typedWrong = 0, releasesWithoutPress = 0, leftHeld = 0;
    for (int round = 1; round <= Rounds; ++round) {
        const std::string label = "round " + std::to_string(round);
        (void)node.takeRecords();  // this client's queue then drops as keyview's does
        keyview->sendSignal(SIGSTOP);
        if (!report.expect(waitUntilStopped(*keyview), label + ": keyview stops"))
            return;
        const int frames = std::uniform_int_distribution<int>(FewestFrames, MostFrames)(random);
        for (int i = 0; i < frames; ++i) {
            const FloodKey &key = FloodKeys[std::uniform_int_distribution<size_t>(0, std::size(FloodKeys) - 1)(random)];
            const bool press = !down.count(key.code);
            keyboard->scannedKey(key.code, press ? 1 : 0);
            if (press)
                down.insert(key.code);
            else
                down.erase(key.code);
        }
        const long past = recordsPastDrop(node.takeRecords());
        pastOneRead += past > long(ReadRecords);
        const std::set<int> kernelDown = asSet(node.keysDown());
        report.expect(past >= 0 && kernelDown == down, label + ": the kernel dropped records and holds " +
                                                           codesText(down) + ", it says " + codesText(kernelDown));
        keyview->sendSignal(SIGCONT);
        // The flood is read before the next key comes, or that key would be one of it.
        keyview->settle(SettleTime);

        // The next key is typed with the kernel's modifiers.
        const size_t beforeA = keyview->lines().size();
        keyboard->scannedKey(KEY_A, 1);
        if (!report.expect(waitForKeyLine(*keyview, beforeA, KEY_A, ExpectedLine::KeyPress),
                           label + ": keyview types a after the drop"))
            return;
        const JsonLine *a = keyLine(keyview->lines(), beforeA, KEY_A, ExpectedLine::KeyPress);
        const std::optional<int64_t> modifiers = modifiersBefore(keyview->lines(), a);
        if (modifiers != int64_t(modifiersOf(kernelDown))) {
            ++typedWrong;
            report.note(label + ": a typed with the framework's modifiers " +
                        (modifiers ? std::to_string(*modifiers) : std::string("(none told)")) + " (text " +
                        a->value("text") + "), the kernel holds " + codesText(kernelDown));
        }

        // The framework holds what the kernel holds: every modifier, and no key the kernel has up.
        view.update();
        std::set<int> expectedHeld = kernelDown;
        expectedHeld.insert(KEY_A);
        bool wrong = false;
        for (int code : view.held())
            wrong = wrong || !expectedHeld.count(code);
        for (int code : kernelDown)
            wrong = wrong || (isModifier(code) && !view.held().count(code));
        if (wrong) {
            ++viewWrong;
            report.note(label + ": " + std::to_string(past) + " records past the drop; the framework holds " +
                        codesText(view.held()) + ", the kernel " + codesText(kernelDown));
        }

        // Everything let go, while keyview reads: nothing stays held, and b is typed without modifiers.
        keyboard->scannedKey(KEY_A, 0);
        for (int code : down)
            keyboard->scannedKey(code, 0);
        down.clear();
        const size_t beforeB = keyview->lines().size();
        keyboard->scannedKey(KEY_B, 1);
        keyboard->scannedKey(KEY_B, 0);
        if (!report.expect(waitForKeyLine(*keyview, beforeB, KEY_B, ExpectedLine::KeyRelease),
                           label + ": keyview types b after letting go"))
            return;
        view.update();
        const JsonLine *b = keyLine(keyview->lines(), beforeB, KEY_B, ExpectedLine::KeyPress);
        const std::optional<int64_t> modifiersAtB = b ? modifiersBefore(keyview->lines(), b) : std::nullopt;
        if (!view.held().empty() || modifiersAtB != 0) {
            ++leftHeld;
            report.note(label + ": after letting go the framework holds " + codesText(view.held()) +
                        ", b typed with the framework's modifiers " +
                        (modifiersAtB ? std::to_string(*modifiersAtB) : std::string("(none told)")));
        }
        const std::set<int> unpaired = view.takeReleasesWithoutPress();
        if (!unpaired.empty()) {
            ++releasesWithoutPress;
            report.note(label + ": releases without their press of " + codesText(unpaired));
        }
    }

    const std::string of = " of " + std::to_string(Rounds) + " rounds";
    report.note("more than " + std::to_string(ReadRecords) + " records queued past the drop in " +
                std::to_string(pastOneRead) + of);
    report.expect(pastOneRead >= Rounds / 4, "the floods leave more than one read queued past the drop in a quarter of "
                                             "the rounds at least");
    report.expect(viewWrong == 0,
                  "the framework's view differs from the kernel's key state in " + std::to_string(viewWrong) + of);
    report.expect(typedWrong == 0, "the key after the drop is typed with other modifiers than the kernel's in " +
                                       std::to_string(typedWrong) + of);
    report.expect(releasesWithoutPress == 0,
                  "releases are posted without their press in " + std::to_string(releasesWithoutPress) + of);
    report.expect(leftHeld == 0, "a key stays held after everything was let go in " + std::to_string(leftHeld) + of);
    report.expect(keyview->errorOutput().find("evdevkeyboard") == std::string::npos,
                  "no warning for the drops; stderr: " + keyview->errorOutput());
    terminateCleanly(report, *keyview);
}

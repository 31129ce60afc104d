// Lock LEDs on a real device: the plugin's LED records reach the device
// (EVIOCGLED on the node, EV_LED records on the uinput side), and LEDs lit
// before the plugin starts give its lock state.

#include <linux/input.h>

#include <thread>

#include "case_context.h"
#include "case_report.h"
#include "event_node.h"
#include "expected_lines.h"
#include "session.h"
#include "uinput_device.h"

using namespace std::chrono_literals;

namespace {

// LED codes are bit positions: Num Lock is 0, Caps Lock 1 and Scroll Lock 2, so the bits are 1 and
// 2 and the mask of all three locks is 7.
constexpr unsigned NumBit = 1u << LED_NUML;
constexpr unsigned CapsBit = 1u << LED_CAPSL;
constexpr unsigned LockBits = NumBit | CapsBit | (1u << LED_SCROLLL);

// Masks like the comparisons do, so the number in a message is the one that was compared.
std::string ledText(std::optional<unsigned> leds)
{
    return leds ? std::to_string(*leds & LockBits) : std::string("(query failed)");
}

// The LED state the kernel holds for the device, once it equals `expected`
// or the timeout has passed.
std::optional<unsigned> waitForLeds(EventNode &node, unsigned expected)
{
    // On a timeout the last reading is returned, right or wrong, so callers have to compare it
    // again. A failed query counts as not there yet and is retried; it comes back empty only if
    // the last one failed too.
    auto deadline = std::chrono::steady_clock::now() + AnswerTimeout;
    auto leds = node.leds();
    while ((!leds || (*leds & LockBits) != expected) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(10ms);
        leds = node.leds();
    }
    return leds;
}

// The EV_LED records the device received since the last look.
std::vector<std::pair<int, int>> ledRecordsReceived(UinputDevice &device)
{
    // Taking the records empties the device's queue: records of other types are dropped with it,
    // and a later call sees only what came after this one.
    std::vector<std::pair<int, int>> leds;
    for (const auto &record : device.takeOutputRecords())
        if (record.type == EV_LED)
            leds.emplace_back(record.code, record.value);
    return leds;
}

std::string recordsText(const std::vector<std::pair<int, int>> &records)
{
    std::string text;
    // 17 is EV_LED, so Caps Lock going on reads "(17,1,1)".
    for (auto [code, value] : records)
        text += " (17," + std::to_string(code) + "," + std::to_string(value) + ")";
    return text.empty() ? " none" : text;
}

} // namespace

void runLedCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto [keyboard, node, keyview] = startOnKeyboard(context, DeviceDescription::keyboard("vesk led keyboard"));
    // This look also empties the queue, so the first step below finds only the record it caused.
    report.expect(ledRecordsReceived(*keyboard).empty(), "starting keyview switches no LED");

    Typist typist;
    size_t first = 0;
    // Plays one lock key, then checks the LEDs from both ends: the state on the node and the
    // record on the uinput side. `first` moves past the input lines already there, so the next
    // strokes are compared from their own first line.
    auto step = [&](const Stroke &stroke, unsigned ledsAfter, std::pair<int, int> ledRecord, const std::string &what) {
        playStrokes(context, *keyboard, *keyview, {stroke}, first, what);
        first = keyview->inputLines().size();
        auto leds = waitForLeds(node, ledsAfter);
        report.expect(leds && (*leds & LockBits) == ledsAfter,
                      what + ": EVIOCGLED gives " + std::to_string(ledsAfter) + ", got " + ledText(leds));
        auto received = ledRecordsReceived(*keyboard);
        // The whole list is compared, so a second record fails the step as much as a missing one.
        report.expect(received == std::vector<std::pair<int, int>>{ledRecord},
                      what + ": the device receives" + recordsText({ledRecord}) + ", it received" +
                          recordsText(received));
    };
    // LEDs are not looked at here. A record these strokes caused would stay queued and fail the
    // comparison in the next step.
    auto keys = [&](const std::vector<Stroke> &strokes, const std::string &what) {
        playStrokes(context, *keyboard, *keyview, strokes, first, what);
        first = keyview->inputLines().size();
    };

    // The LED state goes 2, 3, 1, 0 through the four steps, so each lock is switched once while
    // the other is lit and once while it is dark.
    step(typist.capsLock(), CapsBit, {LED_CAPSL, 1}, "Caps Lock on");
    keys(typist.type("a"), "a with Caps Lock");
    step(Typist::plainKey(KEY_NUMLOCK, FrameworkKey::NumLock, FrameworkModifier::None, ""), CapsBit | NumBit,
         {LED_NUML, 1}, "Num Lock on");
    keys({Typist::plainKey(KEY_KP7, '7', FrameworkModifier::Keypad, "7")}, "keypad 7 with Num Lock");
    step(typist.capsLock(), NumBit, {LED_CAPSL, 0}, "Caps Lock off");
    step(Typist::plainKey(KEY_NUMLOCK, FrameworkKey::NumLock, FrameworkModifier::None, ""), 0, {LED_NUML, 0},
         "Num Lock off");
    keys({Typist::plainKey(KEY_KP7, 0x01000010, FrameworkModifier::Keypad, "")}, "keypad 7 without Num Lock");
    terminateCleanly(report, *keyview);
}

void runLedAtStartCase(CaseContext &context)
{
    CaseReport &report = context.report;
    auto session = openKeyboard(context, DeviceDescription::keyboard("vesk lit keyboard"));
    // Bound by reference because keyview is started later: startKeyviewOn works on the session,
    // and `keyview` has to show what it puts there.
    auto &[keyboard, node, keyview] = session;
    // The console's keyboard handler sets the LEDs of a new keyboard to its
    // own state once it has connected; light them after that.
    std::this_thread::sleep_for(200ms);
    node.write(EV_LED, LED_CAPSL, 1);
    node.write(EV_LED, LED_NUML, 1);
    auto leds = waitForLeds(node, CapsBit | NumBit);
    if (!report.expect(leds && (*leds & LockBits) == (CapsBit | NumBit),
                       "LED records written to the node light Caps Lock and Num Lock, got " + ledText(leds)))
        return;
    // Drops the records of the two writes above; otherwise the check that keyview switched no LED
    // would count them.
    keyboard->takeOutputRecords();

    if (!startKeyviewOn(context, session))
        return;
    Typist typist;
    // The returned stroke is thrown away and no key is sent; only the typist's own lock state
    // changes, so that the expectations for "aB" have Caps Lock on.
    typist.capsLock();  // the typist starts where the device's LED says
    std::vector<Stroke> strokes = typist.type("aB");
    strokes.push_back(Typist::plainKey(KEY_KP7, '7', FrameworkModifier::Keypad, "7"));
    playStrokes(context, *keyboard, *keyview, strokes, 0, "typing with the LEDs lit before the start");
    report.expect(ledRecordsReceived(*keyboard).empty(), "keyview switched no LED while typing");
    size_t first = keyview->inputLines().size();
    playStrokes(context, *keyboard, *keyview, {typist.capsLock()}, first, "Caps Lock");
    // Num Lock has to stay lit: the state goes from 3 to 1, not to 0.
    leds = waitForLeds(node, NumBit);
    report.expect(leds && (*leds & LockBits) == NumBit,
                  "Caps Lock pressed once turns its lit LED off, EVIOCGLED gives " + ledText(leds));
    terminateCleanly(report, *keyview);
}

#pragma once
// Steps that most cases share: starting keyview on devices and waiting
// until it has attached them, playing strokes and comparing what it printed,
// ending it and checking how it ended.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "event_node.h"
#include "json_line.h"
#include "keyview_process.h"
#include "typist.h"
#include "uinput_device.h"

class CaseReport;
struct CaseContext;
struct DeviceDescription;

// How long a case waits for keyview to answer: generous, since the guest
// runs under emulation beside other guests.
constexpr std::chrono::milliseconds AnswerTimeout{8000};
// How long output is still read after the last expected line, for surplus.
constexpr std::chrono::milliseconds SettleTime{300};

// `-plugin evdevkeyboard:<nodes and options joined by ':'>`.
std::vector<std::string> pluginArguments(const std::vector<std::string> &parameters);

// Starts keyview and waits for the deviceCount line with `keyboards`.
std::unique_ptr<KeyviewProcess> startKeyview(CaseContext &context, const std::vector<std::string> &arguments,
                                             int keyboards);

// What most cases start from: a uinput keyboard, the case's own client of
// its event node, opened before keyview starts, and keyview attached to that
// keyboard alone. A case names the parts:
//   auto [keyboard, node, keyview] = startOnKeyboard(context, ...);
struct KeyboardSession {
    std::unique_ptr<UinputDevice> keyboard;
    EventNode node;
    std::unique_ptr<KeyviewProcess> keyview;  // null until started
};

// Thrown by the openings below once the reason is in the report: without its
// keyboard a case has nothing to check, and the runner ends it there.
struct CaseCannotStart {};

// A uinput device, for a case that needs more than one.
std::unique_ptr<UinputDevice> createDevice(CaseContext &context, const DeviceDescription &description);
// The keyboard and its node, keyview not started yet, for a case that
// prepares the device first.
KeyboardSession openKeyboard(CaseContext &context, const DeviceDescription &description);
// openKeyboard, then keyview started on the keyboard with these options.
KeyboardSession startOnKeyboard(CaseContext &context, const DeviceDescription &description,
                                const std::vector<std::string> &options = {});
// Ends the session's keyview if there is one, then starts keyview on the
// keyboard with these options; false when it does not report the keyboard
// (reported), and the case decides what follows.
bool startKeyviewOn(CaseContext &context, KeyboardSession &session, const std::vector<std::string> &options = {});

// Writes each stroke and waits for its lines before the next, so no reader
// falls behind; then compares the key and modifiers lines printed after
// the first `firstLine` of them.
void playStrokes(CaseContext &context, UinputDevice &device, KeyviewProcess &keyview,
                 const std::vector<Stroke> &strokes, size_t firstLine, std::string_view what);

// Line-by-line comparison of key and modifiers lines; reports the first
// difference with both lines, and surplus or missing lines.
bool expectLines(CaseReport &report, const std::vector<JsonLine> &actual, const std::vector<JsonLine> &expected,
                 std::string_view what);

// SIGTERM, then an exit with status 0 within the answer timeout.
bool terminateCleanly(CaseReport &report, KeyviewProcess &keyview);
bool expectCleanExit(CaseReport &report, KeyviewProcess &keyview, std::string_view how);

// The number of lines of this event ("key", "deviceCount" ...).
size_t countLines(const std::vector<JsonLine> &lines, std::string_view event);

// How often what occurs in text (a warning in keyview's standard error).
size_t occurrences(const std::string &text, std::string_view what);

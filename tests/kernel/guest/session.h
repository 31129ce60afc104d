#pragma once
// Steps that most cases share: starting keyview on devices and waiting
// until it has attached them, playing strokes and comparing what it printed,
// ending it and checking how it ended.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json_line.h"
#include "keyview_process.h"
#include "typist.h"

class CaseReport;
class UinputDevice;
struct CaseContext;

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

/*
 * Declares the entry points of the guest's keyview cases and the one argument they share. The
 * functions return nothing, so a case's outcome goes out through the report its context refers to.
 */
#pragma once
// What every case gets: where keyview is, and the report to fill.

#include <string>

// Only declared here: a case that calls the report includes case_report.h itself.
class CaseReport;

struct CaseContext {
    std::string keyview;
    // Held by reference, so the report must outlive the context, and a CaseContext cannot be
    // assigned or made without one.
    CaseReport &report;
};

// The cases, one function each (case_*.cpp).
void runDiscoveryCase(CaseContext &context);
void runTypingCase(CaseContext &context);
void runGermanKeymapCase(CaseContext &context);
void runAutorepeatCase(CaseContext &context);
void runLedCase(CaseContext &context);
void runLedAtStartCase(CaseContext &context);
void runRepeatOptionsCase(CaseContext &context);
void runGrabCase(CaseContext &context);
void runUnplugCase(CaseContext &context);
void runDroppedEventsCase(CaseContext &context);
void runDroppedFloodCase(CaseContext &context);
void runZapCase(CaseContext &context);
void runTerminateCase(CaseContext &context);
void runHotplugCase(CaseContext &context);
void runHotplugCyclesCase(CaseContext &context);
void runHotplugOverflowCase(CaseContext &context);
void runHotplugDescriptorsCase(CaseContext &context);
void runNoHotplugCase(CaseContext &context);
void runConsoleKeymapsCase(CaseContext &context);
void runVtTypingCase(CaseContext &context);
void runVtSwitchCase(CaseContext &context);
void runVtRestoreCase(CaseContext &context);

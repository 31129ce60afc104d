#pragma once
// CaseReport: the verdict of one case, built up check by check.
//
// A failed check prints its line at once, so the console shows what went
// wrong in the order it happened; the case goes on unless it cannot.

#include <string>
#include <string_view>

class CaseReport {
public:
    explicit CaseReport(std::string_view caseName);

    // Prints "  FAIL <what>" and marks the case failed; returns ok.
    bool expect(bool ok, std::string_view what);
    void fail(std::string_view what) { expect(false, what); }
    // A line of context for a reader of the console ("  note ...").
    void note(std::string_view what) const;

    bool passed() const { return m_failures == 0; }
    const std::string &name() const { return m_name; }

private:
    std::string m_name;
    int m_failures = 0;
};

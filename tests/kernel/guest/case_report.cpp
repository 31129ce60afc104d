/*
 * Counts the failed checks of a case and prints failures and notes to stdout, flushing each line
 * so that a crash right afterwards cannot swallow it.
 */
#include "case_report.h"

#include <cstdio>

CaseReport::CaseReport(std::string_view caseName) : m_name(caseName) {}

bool CaseReport::expect(bool ok, std::string_view what)
{
    if (!ok) {
        ++m_failures;
        // A string_view need not end in a null character, so its length is passed along.
        std::printf("  FAIL [%s] %.*s\n", m_name.c_str(), int(what.size()), what.data());
        std::fflush(stdout);
    }
    return ok;
}

void CaseReport::note(std::string_view what) const
{
    std::printf("  note [%s] %.*s\n", m_name.c_str(), int(what.size()), what.data());
    std::fflush(stdout);
}

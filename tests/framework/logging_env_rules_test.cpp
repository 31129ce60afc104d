/*
 * Checks that categories take their rules from an environment variable until setFilterRules
 * replaces them. The tests depend on their order, as the second discards the rules that the first
 * one needs.
 */
#include <cstdlib>
#include <gtest/gtest.h>

#include "vlogging.h"

namespace {

// Set before the first category of the process exists (same file, earlier).
const bool rulesSet = [] {
    // Rules are split at semicolons and newlines, and a later one wins: the wildcard matches
    // quiet, but the next rule turns it off.
    setenv("VESK_LOGGING_RULES", "vesk.env.*.debug=true;vesk.env.quiet.debug=false\nvesk.env.other.debug=true", 1);
    return true;
}();

VLoggingCategory loud("vesk.env.loud");
VLoggingCategory quiet("vesk.env.quiet");
VLoggingCategory other("vesk.env.other");
VLoggingCategory unrelated("vesk.unrelated");

TEST(LoggingEnvironment, RulesComeFromTheEnvironment)
{
    ASSERT_TRUE(rulesSet);
    EXPECT_TRUE(loud.isDebugEnabled());
    EXPECT_FALSE(quiet.isDebugEnabled());
    EXPECT_TRUE(other.isDebugEnabled());
    EXPECT_FALSE(unrelated.isDebugEnabled());
}

TEST(LoggingEnvironment, SetFilterRulesReplacesThem)
{
    VLoggingCategory::setFilterRules("vesk.unrelated.debug=true");
    EXPECT_FALSE(loud.isDebugEnabled());
    EXPECT_TRUE(unrelated.isDebugEnabled());
    VLoggingCategory::setFilterRules({});
    EXPECT_FALSE(unrelated.isDebugEnabled());
}

} // namespace

// The variables of a file of shell assignments, read as the shell would
// assign them, and texts that are more than assignments refused whole.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "vshellvariables.h"

namespace {

struct ShellCase {
    const char *name;
    const char *text;
    // An empty set of variables is a success and differs from none: an empty text, or one of
    // comments alone, assigns nothing but is not refused.
    std::optional<VShellVariables> variables;  // none: refused
    const char *problem = "";                  // the start of the reason given
};

// GoogleTest finds this by the argument's type, so it has to stay in the namespace of ShellCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const ShellCase &c, std::ostream *out)
{
    *out << c.name;
}

// A # starts a comment at the beginning of a word, so a#b keeps it. In double quotes a backslash
// escapes a quote or a backslash but stays in front of n; in single quotes it is an ordinary
// character. A backslash at the end of a line joins the lines, so d and e become "de". An
// unterminated quote is reported at the line where it opens. In "XKBLAYOUT= de" the blank ends an
// empty value, and "de" is then a word of its own, which is no assignment.
const ShellCase shellCases[] = {
    {"debian_installer",
     "# KEYBOARD CONFIGURATION FILE\n\n# Consult the keyboard(5) manual page.\n\nXKBMODEL=\"pc105\"\n"
     "XKBLAYOUT=\"de\"\nXKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n",
     VShellVariables{
         {"XKBMODEL", "pc105"}, {"XKBLAYOUT", "de"}, {"XKBVARIANT", ""}, {"XKBOPTIONS", ""}, {"BACKSPACE", "guess"}}},
    {"unquoted_and_single_quoted", "KEYMAP=de-latin1\nXKBLAYOUT='us,ru'\n",
     VShellVariables{{"KEYMAP", "de-latin1"}, {"XKBLAYOUT", "us,ru"}}},
    {"comment_after_value", "XKBLAYOUT=fr # French\nXKBVARIANT=a#b\n",
     VShellVariables{{"XKBLAYOUT", "fr"}, {"XKBVARIANT", "a#b"}}},
    {"quotes_joined_in_one_word", "XKBOPTIONS=grp:\"alt_shift\"'_toggle'\n",
     VShellVariables{{"XKBOPTIONS", "grp:alt_shift_toggle"}}},
    {"escapes", "A=\"x\\\"y\\\\z\\n\"\nB=a\\ b\nC='\\n'\n",
     VShellVariables{{"A", "x\"y\\z\\n"}, {"B", "a b"}, {"C", "\\n"}}},
    {"quoted_value_spans_lines", "XKBOPTIONS=\"ctrl:nocaps,\ncompose:ralt\"\nX=1\n",
     VShellVariables{{"XKBOPTIONS", "ctrl:nocaps,\ncompose:ralt"}, {"X", "1"}}},
    {"continued_line", "XKBLAYOUT=d\\\ne\n", VShellVariables{{"XKBLAYOUT", "de"}}},
    {"later_assignment_wins", "XKBLAYOUT=us\nXKBLAYOUT=de\n", VShellVariables{{"XKBLAYOUT", "de"}}},
    {"several_on_a_line_and_export", "export XKBLAYOUT=de XKBVARIANT=nodeadkeys; X=1\r\n",
     VShellVariables{{"XKBLAYOUT", "de"}, {"XKBVARIANT", "nodeadkeys"}, {"X", "1"}}},
    {"empty_value", "XKBVARIANT=\n", VShellVariables{{"XKBVARIANT", ""}}},
    {"empty_text", "", VShellVariables{}},
    {"blank_lines_and_comments_only", "\n  \n# nothing\n\t# else\n", VShellVariables{}},
    {"no_final_newline", "XKBLAYOUT=de", VShellVariables{{"XKBLAYOUT", "de"}}},
    {"unterminated_double_quote", "XKBLAYOUT=\"de\n", std::nullopt, "line 1: unterminated quote"},
    {"unterminated_single_quote", "A=1\nXKBLAYOUT='de\n", std::nullopt, "line 2: unterminated quote"},
    {"a_command", "XKBLAYOUT=de\nsetupcon\n", std::nullopt, "line 2: not an assignment"},
    {"expansion", "XKBLAYOUT=$LAYOUT\n", std::nullopt, "line 1: more than an assignment"},
    {"expansion_in_double_quotes", "XKBLAYOUT=\"${LAYOUT}\"\n", std::nullopt, "line 1: more than an assignment"},
    {"command_substitution", "XKBLAYOUT=`cat /x`\n", std::nullopt, "line 1: more than an assignment"},
    {"assignment_before_a_command", "XKBLAYOUT=de loadkeys de\n", std::nullopt, "line 1: not an assignment"},
    {"name_starting_with_a_digit", "1X=de\n", std::nullopt, "line 1: not an assignment"},
    {"space_before_the_value", "XKBLAYOUT= de\n", std::nullopt, "line 1: not an assignment"},
};

class ShellVariablesTest : public ::testing::TestWithParam<ShellCase> {};

}  // namespace

TEST_P(ShellVariablesTest, AssignsAsTheShellWould)
{
    const ShellCase &c = GetParam();
    std::string problem;
    const std::optional<VShellVariables> variables = parseShellVariables(c.text, &problem);
    EXPECT_EQ(variables, c.variables);
    // rfind with position 0 can match just at the start, so this is a test for a prefix. An empty
    // prefix matches any string, which is why accepted texts get the stricter check below.
    EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    if (c.variables) {
        EXPECT_EQ(problem, "");
    }
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Texts, ShellVariablesTest, ::testing::ValuesIn(shellCases),
                         [](const auto &info) { return std::string(info.param.name); });

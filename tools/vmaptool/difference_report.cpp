// compare's report: the differences under a heading per group, failures
// first, and a summary line.

#include <algorithm>
#include <ostream>

#include "compare.h"

using Group = KeymapDifference::Group;

namespace {

struct GroupHeading {
    Group group;
    const char *heading;
};

// The order of the rows is the order of the report. printDifferences walks only this table, so a
// group without a row would be neither printed nor added to the failures in the summary line.
constexpr GroupHeading groupHeadings[] = {
    {Group::Characters, "characters"},
    {Group::KeyCodes, "key codes"},
    {Group::DeadKeys, "dead keys"},
    {Group::CapsLock, "Caps Lock"},
    {Group::GroupSwitches, "layout groups and their switches"},
    {Group::Limit, "limits of the format (not failures)"},
    {Group::Addition, "additions: bindings the layout does not have (not failures)"},
    {Group::LeftOut, "keys of the layout that the keymap leaves out: they type nothing (not failures)"},
};

size_t countOf(const std::vector<KeymapDifference> &differences, Group group)
{
    return size_t(std::count_if(differences.begin(), differences.end(),
                                [group](const KeymapDifference &difference) { return difference.group == group; }));
}

// "  KEY_Q: ours 'q', layout 'a'", with the reason after where there is one.
void printDifference(std::ostream &out, const KeymapDifference &difference)
{
    out << "  " << difference.where;
    // One text is enough for both to be printed. With neither, the reason follows the place
    // directly.
    if (!difference.ours.empty() || !difference.layout.empty())
        out << ": ours " << difference.ours << ", layout " << difference.layout;
    // The separator depends on what came before: "KEY_Q: reason" when there are no texts, "KEY_Q:
    // ours 'q', layout 'a'; reason" when there are.
    if (!difference.reason.empty())
        out << (difference.ours.empty() && difference.layout.empty() ? ": " : "; ") << difference.reason;
    out << '\n';
}

// A group under its heading; the keys left out, which say no more than their
// names, all on one line.
void printGroup(std::ostream &out, const GroupHeading &heading, size_t count,
                const std::vector<KeymapDifference> &differences)
{
    out << heading.heading << " (" << count << "):\n";
    if (heading.group == Group::LeftOut) {
        // The first name gets the indent and each later one a single space, as in "  KEY_A KEY_B".
        // An entry's texts and reason are not printed here.
        const char *separator = "  ";
        for (const KeymapDifference &difference : differences) {
            if (difference.group == Group::LeftOut) {
                out << separator << difference.where;
                separator = " ";
            }
        }
        out << '\n';
        return;
    }
    for (const KeymapDifference &difference : differences) {
        if (difference.group == heading.group)
            printDifference(out, difference);
    }
}

} // namespace

void printDifferences(std::ostream &out, const std::vector<KeymapDifference> &differences, Shown shown,
                      std::string_view summaryPrefix, std::optional<size_t> presses)
{
    // Summed over the headings in the loop below, while the other totals of the summary are
    // counted straight from the list.
    size_t failures = 0;
    for (const GroupHeading &heading : groupHeadings) {
        const size_t count = countOf(differences, heading.group);
        // Added before the skip below, so that the total does not depend on what is shown.
        if (KeymapDifference::isFailure(heading.group))
            failures += count;
        if (count == 0 || (shown == Shown::Failures && !KeymapDifference::isFailure(heading.group)))
            continue;
        printGroup(out, heading, count, differences);
    }
    // These totals cover the whole list: with Shown::Failures, limits, additions and keys left out
    // are still counted here although their groups were not printed.
    out << summaryPrefix << failures << " differences, " << countOf(differences, Group::Limit)
        << " within the format's limits, " << countOf(differences, Group::Addition) << " additions, "
        << countOf(differences, Group::LeftOut) << " keys left out";
    // Tests whether a number was given, not its value: a count of 0 is still printed.
    if (presses)
        out << ", " << *presses << " presses compared";
    out << '\n';
}

#pragma once
// AttachedKeyboards: the keyboards the plugin attaches and detaches, learned
// from the keyboard manager's own lines as it writes them, and handed out one
// count report at a time.
//
// The framework hears from a manager only how many keyboards it has, and only
// after the dispatch that changed the number; a keyboard unplugged and
// plugged in again may be back by then, so what is open at that time cannot
// tell what changed. The manager writes "Adding keyboard at" or "Removing
// keyboard at" with the path (debug lines of vesk.nyx.input) before each count
// it reports, and "Failed to open keyboard device" when an attach fails (after
// which it reports a count only if the path had a keyboard); both sides take
// these texts from VKeyboardManagerLines. So each count report has one group
// of changes here, queued in the same order; a group holds one or two changes.
// The lines are read as an InputLogTap reads them.

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "input_log_tap.h"

class AttachedKeyboards : public InputLogTap {
public:
    struct Change {
        bool attached;     // false: detached
        std::string node;  // "/dev/input/event3"
        std::string name;  // the device's name, empty when it has none
    };

    // rules: the logging rules to run with (as VESK_LOGGING_RULES holds
    // them); they are in force while this lives, and alone once it goes.
    explicit AttachedKeyboards(const std::string &rules) : InputLogTap(rules) {}

    // The changes told by the next count report of the keyboards, in the order they happened.
    std::vector<Change> nextCountReport();

private:
    void read(VMsgType type, bool inputDebug, const std::string &message) override;
    void attaching(const std::string &node);
    void attachFailed(const std::string &node);
    void detaching(const std::string &node);

    std::map<std::string, std::string> m_attached;  // node -> name
    std::deque<std::vector<Change>> m_reports;
    // The node of the last "Adding keyboard at", while that attach may still fail.
    std::optional<std::string> m_attaching;
};

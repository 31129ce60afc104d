#pragma once
// LayoutGroups: the layout group of a keymap of groups (us,ru) as each switch
// makes it active, learned from the handler's own line
// (VKeyboardHandlerLines::LayoutGroupNow) and placed among the records that
// the framework is handed.
//
// The framework hears nothing of groups; the handler writes its line while it
// translates the key event that switched, which the framework queue holds
// until the dispatch is over. So each switch is placed after the records
// queued by then: the records handed over so far and those still waiting. A
// view tells it each record it is handed, and shows the switches that come
// after that record.

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "plugin_log.h"

class LayoutGroups : private PluginLogReader {
public:
    struct Switch {
        int group;         // counted from 0, the first layout
        std::string name;  // "ru"
        friend bool operator==(const Switch &, const Switch &) = default;
    };

    explicit LayoutGroups(PluginLog &log);
    ~LayoutGroups() override;
    LayoutGroups(const LayoutGroups &) = delete;
    LayoutGroups &operator=(const LayoutGroups &) = delete;

    // A record was handed to the view: the switches made right after it, in order.
    std::vector<Switch> afterRecord();

private:
    void read(VMsgType type, const char *category, const std::string &message) override;

    PluginLog &m_log;
    uint64_t m_handed = 0;  // the records handed to the view so far
    std::deque<std::pair<uint64_t, Switch>> m_switches;  // each after this many records
};

#pragma once
// InputLogTap: reading the plugin's own lines as it writes them, for what the
// framework is not told (which keyboards come and go, the layout group).
//
// While it lives it is the message handler, in front of the one it found: it
// turns the debug lines of vesk.nyx.input on, hands every line to read(),
// and passes those debug lines on only if the rules it was given show them,
// every other line always. Make it before the plugin is loaded, and let it go
// after the plugin. Several may live at once, each in front of the one made
// before it and gone before it: only the first then holds lines back, so
// that every one reads them all.

#include <string>

#include "vlogging.h"

class InputLogTap {
public:
    InputLogTap(const InputLogTap &) = delete;
    InputLogTap &operator=(const InputLogTap &) = delete;

protected:
    // rules: the logging rules to run with (as VESK_LOGGING_RULES holds
    // them); they are in force while this lives, and alone once it goes.
    explicit InputLogTap(const std::string &rules);
    virtual ~InputLogTap();

    // inputDebug: a debug line of vesk.nyx.input.
    virtual void read(VMsgType type, bool inputDebug, const std::string &message) = 0;

private:
    void receive(VMsgType type, const char *category, const std::string &message);

    const std::string m_rules;
    VMessageHandler m_previous;
    bool m_passInputDebug = false;
    static int s_living;  // taps alive, the first of them behind the others
};

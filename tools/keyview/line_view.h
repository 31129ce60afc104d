#pragma once
// LineView: the base of keyview's views (HumanView, JsonView). A view is told
// what the framework receives and writes it as lines of text to one stream.
// Each line is flushed as it is written, so that whoever reads keyview through
// a pipe (a script, the tests) sees every event when it happens.

#include <cstdio>
#include <string>

#include "vframeworkqueue.h"

class LineView : public VFrameworkReceiver {
protected:
    explicit LineView(std::FILE *out) : m_out(out) {}

    // Writes line and a newline, then flushes.
    void writeLine(const std::string &line);

private:
    std::FILE *m_out;
};

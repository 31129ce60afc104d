#pragma once
// LineView: the base of keyview's views (HumanView, JsonView). A view is told
// what the framework receives, a batch at a time, and writes it as lines of
// text to one stream.
//
// The lines of one dispatch are held and written together, in one write,
// when the event loop is about to wait again (and when the view goes), so
// that whoever reads keyview through a pipe (a script, the tests) sees every
// event as soon as its batch has been handled, at the cost of one write per
// batch rather than one per line.

#include <cstdio>
#include <string>

#include "layout_groups.h"
#include "vframeworkqueue.h"
#include "vsignal.h"

class LineView : public VFrameworkReceiver {
public:
    LineView(const LineView &) = delete;
    LineView &operator=(const LineView &) = delete;

    // Writes the lines held, if any.
    void flush();

    // The plugin's VT number was switched away from (active false) or back to.
    virtual void vtChanged(bool active, int number) = 0;

    // From now on each switch of the layout group is shown after the record
    // it followed, as groups places it; groups must outlive the view's deliveries.
    void showLayoutGroups(LayoutGroups &groups) { m_groups = &groups; }

protected:
    explicit LineView(std::FILE *out);
    ~LineView() override;

    // Holds line and a newline until the next flush().
    void writeLine(const std::string &line);
    // Each view's deliveries end with it: the switches made after the record.
    void recordShown();
    virtual void layoutGroupChanged(const LayoutGroups::Switch &) {}

private:
    std::FILE *m_out;
    std::string m_held;
    LayoutGroups *m_groups = nullptr;
    VConnection m_aboutToWait;
};

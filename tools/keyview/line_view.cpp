#include "line_view.h"

#include <unistd.h>

#include <cerrno>

#include "veventdispatcher.h"

LineView::LineView(std::FILE *out)
    : VFrameworkReceiver(Delivery::Batches),
      m_out(out), m_aboutToWait(VEventDispatcher::instance()->aboutToWait.connect(nullptr, [this] { flush(); }))
{
}

LineView::~LineView()
{
    m_aboutToWait.disconnect();
    flush();
}

void LineView::writeLine(const std::string &line)
{
    m_held += line;
    m_held += '\n';
}

void LineView::recordShown()
{
    if (!m_groups)
        return;
    for (const LayoutGroups::Switch &made : m_groups->afterRecord())
        layoutGroupChanged(made);
}

void LineView::flush()
{
    if (m_held.empty())
        return;
    // Past the stream's own buffer (emptied first, for what was written
    // through it), so that the batch goes out in one write however the
    // stream is buffered.
    std::fflush(m_out);
    const int fd = fileno(m_out);
    size_t done = 0;
    while (done < m_held.size()) {
        const ssize_t n = ::write(fd, m_held.data() + done, m_held.size() - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;  // a reader that has gone loses the rest, as with the stream
    }
    m_held.clear();
}

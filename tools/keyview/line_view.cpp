#include "line_view.h"

void LineView::writeLine(const std::string &line)
{
    std::fwrite(line.data(), 1, line.size(), m_out);
    std::fputc('\n', m_out);
    std::fflush(m_out);
}

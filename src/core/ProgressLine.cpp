#include "core/ProgressLine.h"

#include <unistd.h>

namespace vantrel {

ProgressLine::ProgressLine(const QString &what, std::FILE *stream)
    : m_what(what), m_stream(stream), m_terminal(::isatty(::fileno(stream)) == 1)
{
}

ProgressLine::~ProgressLine()
{
    if (m_terminal && m_percent >= 0)
        std::fputc('\n', m_stream);
}

void ProgressLine::update(qint64 done, qint64 total)
{
    if (!m_terminal)
        return;
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    if (percent == m_percent && done != total)
        return;
    m_percent = percent;
    const QByteArray line = QStringLiteral("\r%1：%2 / %3（%4%）").arg(m_what).arg(done).arg(total).arg(percent).toLocal8Bit();
    std::fputs(line.constData(), m_stream);
    std::fflush(m_stream);
}

} // namespace vantrel

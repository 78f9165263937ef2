/*
 * Draws a counter that overwrites itself on one terminal line. update() returns early while the
 * whole percentage is unchanged, and the destructor ends the line only if something was drawn.
 */
#include "core/ProgressLine.h"

#include <unistd.h>

namespace vantrel {

ProgressLine::ProgressLine(const QString &what, std::FILE *stream, Unit unit)
    : m_what(what),
      m_stream(stream),
      m_terminal(::isatty(::fileno(stream)) == 1),
      m_unit(unit)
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
    // A total of zero counts as finished, which also avoids dividing by it; 2 of 3 truncates to
    // 66.
    const int percent = total > 0 ? int(done * 100 / total) : 100;
    if (percent == m_percent)
        return;
    m_percent = percent;
    const auto amount = [this](qint64 n) {
        return m_unit == Unit::Bytes ? QString::number(double(n) / (1 << 20), 'f', 1) : QString::number(n);
    };
    const QString unit = m_unit == Unit::Bytes ? QStringLiteral(" MB") : QString();
    const QByteArray line = QStringLiteral("\r%1：%2 / %3%4（%5%）").arg(m_what, amount(done), amount(total), unit).arg(percent).toLocal8Bit();
    std::fputs(line.constData(), m_stream);
    // The text has no newline, so a buffered stream could hold it back.
    std::fflush(m_stream);
}

} // namespace vantrel

#pragma once
#include <QString>
#include <cstdio>

namespace vantrel {

// A tool's progress on one line of standard error, rewritten in place, and only when that is
// a terminal: a log or a pipe gets the outcome alone.
class ProgressLine {
public:
    // what: the work, such as "正在导出"; shown with done, total and the percentage.
    explicit ProgressLine(const QString &what, std::FILE *stream = stderr);
    ~ProgressLine(); // ends the line, so the outcome starts on a line of its own
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool shown() const { return m_terminal; }
    void update(qint64 done, qint64 total);

private:
    QString m_what;
    std::FILE *m_stream;
    bool m_terminal;
    int m_percent = -1;
};

} // namespace vantrel

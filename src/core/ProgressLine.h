#pragma once
#include <QString>
#include <cstdio>

namespace vantrel {

// A tool's progress on one line of standard error, rewritten in place, and only when that is
// a terminal: a log or a pipe gets the outcome alone.
class ProgressLine {
public:
    // What done and total count: things (shown as they are) or bytes (shown in MB).
    enum class Unit { Count,
                      Bytes };
    // what: the work, such as "正在导出"; shown with done, total and the percentage.
    explicit ProgressLine(const QString &what, std::FILE *stream = stderr, Unit unit = Unit::Count);
    ~ProgressLine(); // ends the line, so the outcome starts on a line of its own
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;

    bool shown() const { return m_terminal; }
    void update(qint64 done, qint64 total);

private:
    QString m_what;
    std::FILE *m_stream;
    bool m_terminal;
    Unit m_unit;
    int m_percent = -1;
};

} // namespace vantrel

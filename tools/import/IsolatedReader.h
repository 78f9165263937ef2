#pragma once
#include "SourceTable.h"

#include <QString>
#include <functional>

namespace vantrel {

// Runs MdbReader in a child process and takes the table back through a pipe. A damaged file
// that makes libmdb crash, hang or run out of memory ends only the child; the importer then
// reports the file as damaged and carries on cleanly.
class IsolatedReader {
public:
    using ReadFunction = std::function<SourceTable(const QString &path, const QString &table)>;

    // Reads with MdbReader and the given Jet 3 encoding.
    explicit IsolatedReader(const QString &encoding = QString());
    // Reads with any function; it runs in the child.
    explicit IsolatedReader(ReadFunction read) : m_read(std::move(read)) {}

    // The child's processor time, in seconds; a damaged file can make libmdb loop for ever.
    void setTimeLimit(int seconds) { m_cpuSeconds = seconds; }

    // Throws Error, with the reader's own message when the child could give one.
    SourceTable read(const QString &path, const QString &table) const;

    // Limits for the child: seconds of processor time (reading a book list takes far less)
    // and bytes of memory it may map beyond what the process had when it started the child,
    // well below any machine's memory: a damaged file that makes libmdb allocate without end
    // is reported long before it pushes the machine into swap.
    // The child also gets twice its processor time on the clock, for a read stuck waiting.
    static constexpr int defaultTimeLimit = 20;
    static constexpr long long memoryBytes = 1LL * 1024 * 1024 * 1024;

private:
    ReadFunction m_read;
    int m_cpuSeconds = defaultTimeLimit;
};

} // namespace vantrel

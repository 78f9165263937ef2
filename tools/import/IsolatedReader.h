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
    explicit IsolatedReader(ReadFunction read) : m_read(std::move(read)) { }

    // The child's processor time, in seconds, instead of the one limitsFor the file gives; a
    // damaged file can make libmdb loop for ever.
    void setTimeLimit(int seconds) { m_cpuSeconds = seconds; }

    // Throws Error, with the reader's own message when the child could give one.
    SourceTable read(const QString &path, const QString &table) const;

    // Limits for the child reading a file of that size: seconds of processor time and bytes
    // of memory it may map beyond what the process had when it started the child. Both grow
    // with the file, far beyond what reading it takes (a second, and 256 MB, plus a second per
    // 4 MB and 16 bytes a byte), the memory up to 1 GB, well below any machine's: a damaged
    // file that makes libmdb loop or allocate without end is reported in about a second when
    // it is small, and never pushes the machine into swap.
    // The child also gets twice its processor time on the clock, for a read stuck waiting.
    struct Limits {
        int cpuSeconds;
        long long memoryBytes;
    };
    static Limits limitsFor(long long fileBytes);

private:
    ReadFunction m_read;
    int m_cpuSeconds = 0; // 0: from the file's size
};

} // namespace vantrel

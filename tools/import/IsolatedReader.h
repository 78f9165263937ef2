#pragma once
#include "SourceTable.h"

#include <QString>

namespace vantrel {

// Runs MdbReader in a child process and takes the table back through a pipe. A damaged file
// that makes libmdb crash, hang or run out of memory ends only the child; the importer then
// reports the file as damaged and carries on cleanly.
class IsolatedReader {
public:
    explicit IsolatedReader(const QString &encoding = QString()) : m_encoding(encoding) {}

    // Throws ImportError, with the reader's own message when the child could give one.
    SourceTable read(const QString &path, const QString &table) const;

    // Limits for the child: seconds of processor time and bytes of address space.
    static constexpr int cpuSeconds = 120;
    static constexpr long long memoryBytes = 4LL * 1024 * 1024 * 1024;

private:
    QString m_encoding;
};

} // namespace vantrel

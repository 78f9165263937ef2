#pragma once
#include "SourceTable.h"

#include <QString>

namespace vantrel {

// Reads one table of a Jet (.mdb) file with libmdb. Values come from the rows' own bytes:
// the null bits tell NULL from "", currency stays exact, and text is decoded here so that
// every byte that does not decode is counted. libmdb is C and trusts the file; run this in
// a child process (IsolatedReader) when the file may be damaged.
class MdbReader {
public:
    // encoding: the code page of a Jet 3 file's text; empty means GBK.
    explicit MdbReader(const QString &encoding = QString());

    // Throws Error: file missing, not a Jet file, table missing, damaged.
    SourceTable read(const QString &path, const QString &table);

    static QString defaultEncoding() { return QStringLiteral("GBK"); }
    // GB2312 is a subset of GBK that loses characters such as 堃; asking for it reads GBK.
    static QString effectiveEncoding(const QString &requested);

private:
    QString m_requested;
    QString m_encoding;
};

} // namespace vantrel

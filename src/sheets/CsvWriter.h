#pragma once
#include "sheets/SheetEncoding.h"

#include <QString>
#include <QStringEncoder>
#include <QStringList>

class QIODevice;

namespace vantrel {

// Records as RFC 4180 has them: fields separated by commas, records ended by CRLF, a field
// holding a comma, a quote, a line break or a tab between quotes with its quotes doubled. A
// null field is written as nothing and an empty text as "", so the two read back apart.
class CsvWriter {
public:
    // Writes the byte-order mark first for Utf8Bom. `name` is what a failure message calls the file.
    CsvWriter(QIODevice &device, SheetEncoding::Kind encoding, const QString &name);

    void writeRecord(const QStringList &fields);
    // Everything out to the device; throws Error(SheetWriteFailed) when it cannot take it.
    void flush();

private:
    void appendField(const QString &field);

    QIODevice &m_device;
    SheetEncoding::Kind m_encoding;
    QString m_name;
    QStringEncoder m_gb18030;
    QString m_pending;
};

} // namespace vantrel

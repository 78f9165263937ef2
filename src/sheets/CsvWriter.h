#pragma once
#include "sheets/SheetEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

class QIODevice;

namespace vantrel {

// Records as RFC 4180 has them: fields separated by commas, records ended by CRLF, a field
// holding a comma, a quote, a line break, a tab or a semicolon (or spaces at an end) between
// quotes with its quotes doubled. A null field is written as nothing and an empty text as "",
// so the two read back apart. Fields go in as bytes of the file's encoding: none of the
// characters that decide the quoting occurs inside a UTF-8 or GB18030 character.
class CsvWriter {
public:
    // Writes the byte-order mark first for Utf8Bom. `name` is what a failure message calls the file.
    CsvWriter(QIODevice &device, SheetEncoding::Kind encoding, const QString &name);

    // True when the file is UTF-8, so a database's UTF-8 text goes in as it is.
    bool takesUtf8() const { return m_encoding != SheetEncoding::Gb18030; }
    // A text in the file's encoding; a null QString stays null (an empty field).
    QByteArray encoded(const QString &text);

    void writeRecord(const QList<QByteArray> &fields);
    void writeRecord(const QStringList &fields);
    // Everything out to the device; throws Error(SheetWriteFailed) when it cannot take it.
    void flush();

private:
    void appendField(const QByteArray &field);

    QIODevice &m_device;
    SheetEncoding::Kind m_encoding;
    QString m_name;
    QStringEncoder m_gb18030;
    QByteArray m_pending;
};

} // namespace vantrel

/*
 * Builds CSV records in m_pending and hands them to the device in large pieces. Text goes through
 * encoded(), then appendField() decides on quotes, and writeRecord() adds the commas and the CRLF.
 * A record can stay in m_pending after writeRecord() returns, so the owner must call flush() after
 * the last one; the class has no destructor that does it.
 */
#include "sheets/CsvWriter.h"
#include "core/Error.h"

#include <QIODevice>

namespace vantrel {

namespace {

constexpr qsizetype flushAt = 1 << 18;

// The field must not be empty, since front() and back() need a byte; appendField() checks that
// first.
bool needsQuotes(const QByteArray &field)
{
    // Spaces at either end are kept by the quotes from readers that trim unquoted fields.
    if (field.front() == ' ' || field.back() == ' ')
        return true;
    // Semicolons and tabs are quoted too, so a reader guessing the delimiter is not misled.
    for (const char c : field)
        if (c == ',' || c == '"' || c == '\r' || c == '\n' || c == '\t' || c == ';')
            return true;
    return false;
}

} // namespace

CsvWriter::CsvWriter(QIODevice &device, SheetEncoding::Kind encoding, const QString &name)
    : m_device(device),
      m_encoding(encoding),
      m_name(name)
{
    if (encoding == SheetEncoding::Gb18030)
        m_gb18030 = QStringEncoder("GB18030"); // through ICU, so only when asked for
    // The extra 64 KiB lets the record that crosses flushAt usually fit without regrowing the
    // buffer.
    m_pending.reserve(flushAt + (1 << 16));
    if (encoding == SheetEncoding::Utf8Bom)
        m_pending += SheetEncoding::byteOrderMark();
}

QByteArray CsvWriter::encoded(const QString &text)
{
    if (text.isNull())
        return QByteArray();
    QByteArray bytes = takesUtf8() ? text.toUtf8() : QByteArray(m_gb18030.encode(text));
    if (bytes.isNull())
        bytes = QByteArray("", 0); // empty text, not NULL
    return bytes;
}

void CsvWriter::appendField(const QByteArray &field)
{
    if (field.isNull())
        return;
    if (!field.isEmpty() && !needsQuotes(field)) {
        m_pending += field;
        return;
    }
    // A non-null empty field comes here too and becomes "". For a"b the loop appends a"" and
    // leaves from at 2, then b and the closing quote follow: "a""b".
    m_pending += '"';
    qsizetype from = 0;
    for (qsizetype at = field.indexOf('"'); at >= 0; at = field.indexOf('"', from)) {
        m_pending.append(field.constData() + from, at - from + 1).append('"');
        from = at + 1;
    }
    m_pending.append(field.constData() + from, field.size() - from).append('"');
}

void CsvWriter::writeRecord(const QList<QByteArray> &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            m_pending += ',';
        appendField(fields[i]);
    }
    m_pending += "\r\n";
    if (m_pending.size() >= flushAt)
        flush();
}

void CsvWriter::writeRecord(const QStringList &fields)
{
    QList<QByteArray> bytes;
    for (const QString &f : fields)
        bytes << encoded(f);
    writeRecord(bytes);
}

void CsvWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    // A partial write counts as a failure as well.
    if (m_device.write(m_pending) != m_pending.size())
        throw Error(ErrorCatalog::SheetWriteFailed, {m_name, m_device.errorString() + QStringLiteral("。")});
    m_pending.clear();
}

} // namespace vantrel

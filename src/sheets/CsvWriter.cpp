#include "sheets/CsvWriter.h"
#include "core/Error.h"

#include <QIODevice>

namespace vantrel {

namespace {

constexpr qsizetype flushAt = 1 << 16;

bool needsQuotes(const QString &field)
{
    // Spaces at either end are kept by the quotes from readers that trim unquoted fields.
    if (field.front().isSpace() || field.back().isSpace())
        return true;
    for (const QChar c : field) {
        const char16_t u = c.unicode();
        if (u == u',' || u == u'"' || u == u'\r' || u == u'\n' || u == u'\t' || u == u';')
            return true;
    }
    return false;
}

} // namespace

CsvWriter::CsvWriter(QIODevice &device, SheetEncoding::Kind encoding, const QString &name)
    : m_device(device), m_encoding(encoding), m_name(name), m_gb18030("GB18030")
{
    if (encoding == SheetEncoding::Utf8Bom && m_device.write(SheetEncoding::byteOrderMark()) != 3)
        throw Error(ErrorCatalog::SheetWriteFailed, {m_name, m_device.errorString() + QStringLiteral("。")});
    m_pending.reserve(flushAt + 1024);
}

void CsvWriter::appendField(const QString &field)
{
    if (field.isNull())
        return;
    // Semicolons and tabs are quoted too, so a reader guessing the delimiter is not misled.
    if (!field.isEmpty() && !needsQuotes(field)) {
        m_pending += field;
        return;
    }
    m_pending += QLatin1Char('"');
    for (const QChar c : field) {
        if (c == QLatin1Char('"'))
            m_pending += QLatin1Char('"');
        m_pending += c;
    }
    m_pending += QLatin1Char('"');
}

void CsvWriter::writeRecord(const QStringList &fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            m_pending += QLatin1Char(',');
        appendField(fields[i]);
    }
    m_pending += QLatin1String("\r\n");
    if (m_pending.size() >= flushAt)
        flush();
}

void CsvWriter::flush()
{
    if (m_pending.isEmpty())
        return;
    const QByteArray bytes = m_encoding == SheetEncoding::Gb18030 ? QByteArray(m_gb18030.encode(m_pending)) : m_pending.toUtf8();
    m_pending.clear();
    if (m_device.write(bytes) != bytes.size())
        throw Error(ErrorCatalog::SheetWriteFailed, {m_name, m_device.errorString() + QStringLiteral("。")});
}

} // namespace vantrel

/*
 * Turns a CSV file into records one at a time through a sliding window of decoded text. The
 * constructor settles the encoding, places the file after a skipped byte-order mark, decodes the
 * first chunk and picks the delimiter from its first line. After that next() parses from m_at in
 * m_text and calls fill() when the window runs out, even in the middle of a field. fill() drops
 * the parsed part and restarts m_at at 0, so no index or pointer into m_text may be kept across
 * it. m_line moves with m_at and is the line number of the text still to be parsed.
 */
#include "sheets/CsvReader.h"
#include "core/Error.h"

#include <QFileInfo>
#include <QUtf8StringView>

namespace vantrel {

namespace {

constexpr qint64 chunkBytes = 1 << 20;

QString delimiterName(QChar d)
{
    if (d == QLatin1Char(';'))
        return QStringLiteral("分号分隔");
    if (d == QLatin1Char('\t'))
        return QStringLiteral("制表符分隔");
    return QStringLiteral("逗号分隔");
}

} // namespace

CsvReader::CsvReader(const QString &path, std::optional<SheetEncoding::Kind> encoding, const QStringList &knownColumns)
    : m_path(path),
      m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw Error(ErrorCatalog::SheetUnreadable, {path, m_file.errorString() + QStringLiteral("。")});
    m_size = m_file.size();
    const QByteArray start = m_file.peek(3);
    const bool marked = start == SheetEncoding::byteOrderMark();
    m_encoding = encoding ? *encoding : marked     ? SheetEncoding::Utf8Bom
                                    : strictUtf8() ? SheetEncoding::Utf8
                                                   : SheetEncoding::Gb18030;
    // A mark turns a request for plain UTF-8 into Utf8Bom, and its 3 bytes are skipped so that
    // they do not become part of the first column's name. Utf8Bom asked for without a mark skips
    // nothing.
    if (m_encoding != SheetEncoding::Gb18030 && marked) {
        m_encoding = SheetEncoding::Utf8Bom;
        m_consumed = 3;
    }
    // strictUtf8() may have read to the end, so go back to where the text starts.
    if (!m_file.seek(m_consumed))
        throw Error(ErrorCatalog::SheetUnreadable, {path, m_file.errorString() + QStringLiteral("。")});
    // The decoder keeps a character cut by a chunk's end for its next call, so fill() carries no
    // bytes over itself.
    m_decoder = QStringDecoder(m_encoding == SheetEncoding::Gb18030 ? "GB18030" : "UTF-8");
    fill();
    findDelimiter(knownColumns);
}

QString CsvReader::describe() const
{
    return QStringLiteral("CSV 文件（%1，%2）").arg(SheetEncoding::describe(m_encoding), delimiterName(m_delimiter));
}

bool CsvReader::strictUtf8()
{
    // A chunk at a time, so a large file is never held whole; a character cut by a chunk's
    // end is carried over to the next.
    QByteArray carried;
    for (;;) {
        const QByteArray chunk = m_file.read(chunkBytes);
        // Bytes still carried at the end are a character that was never completed, so the file is
        // not UTF-8.
        if (chunk.isEmpty())
            return carried.isEmpty() && m_file.error() == QFileDevice::NoError;
        const QByteArray bytes = carried + chunk;
        qsizetype cut = bytes.size();
        // Step back over up to three continuation bytes (10xxxxxx) to the byte that began the last
        // character. If the chunk ends in E4 BD, lead stops at E4, which announces 3 bytes where 2
        // are there, so cut moves to lead and both bytes wait for the next chunk.
        qsizetype lead = cut - 1;
        while (lead >= 0 && cut - lead <= 3 && (uchar(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        if (lead >= 0) {
            const uchar b = uchar(bytes[lead]);
            const qsizetype length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3
                                                 : b >= 0xC0   ? 2
                                                               : 1;
            if (cut - lead < length)
                cut = lead;
        }
        if (!QUtf8StringView(bytes.constData(), cut).isValidUtf8())
            return false;
        carried = bytes.mid(cut);
    }
}

bool CsvReader::fill()
{
    const QByteArray chunk = m_file.read(chunkBytes);
    if (chunk.isEmpty()) {
        if (m_file.error() != QFileDevice::NoError)
            throw Error(ErrorCatalog::SheetUnreadable, {m_path, m_file.errorString() + QStringLiteral("。")});
        return false;
    }
    m_text.remove(0, m_at);
    m_at = 0;
    const qsizetype before = m_text.size();
    m_text += m_decoder.decode(chunk);
    m_consumed += chunk.size();
    if (m_decoder.hasError()) {
        // The line of the first character that did not decode, counted from where parsing stands.
        const qsizetype bad = m_text.indexOf(QChar(QChar::ReplacementCharacter), before);
        qint64 line = m_line;
        for (qsizetype i = 0; i < bad; ++i) {
            const QChar c = m_text[i];
            if (c == QLatin1Char('\n') || (c == QLatin1Char('\r') && (i + 1 >= m_text.size() || m_text[i + 1] != QLatin1Char('\n'))))
                ++line;
        }
        throw Error(ErrorCatalog::SheetNotDecodable, {m_path, SheetEncoding::describe(m_encoding), QString::number(line)});
    }
    return true;
}

// Each candidate splits the first line, and the highest score wins. With two book columns parted
// by a semicolon, ';' scores 2 * 1000 + 2 = 2002 and ',' scores 1 for the single unsplit field.
// Field counts are capped at 999 so that they cannot outweigh one known column. A tie keeps the
// earlier candidate, comma first. m_at is not moved, so next() still parses this line.
void CsvReader::findDelimiter(const QStringList &knownColumns)
{
    qsizetype end = 0;
    while (end < m_text.size() && m_text[end] != QLatin1Char('\n') && m_text[end] != QLatin1Char('\r'))
        ++end;
    const QString header = m_text.left(end);
    int best = -1;
    for (const QChar d : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        int known = 0;
        const QStringList names = header.split(d);
        for (QString name : names) {
            name = name.trimmed();
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            known += knownColumns.contains(name) ? 1 : 0;
        }
        // The most book columns; with none known, the most fields.
        const int score = known * 1000 + int(std::min<qsizetype>(names.size(), 999));
        if (score > best) {
            best = score;
            m_delimiter = d;
        }
    }
}

bool CsvReader::next(Record &record)
{
    const QChar quote = QLatin1Char('"'), cr = QLatin1Char('\r'), lf = QLatin1Char('\n');
    // Ask this before looking at m_text[m_at]: a doubled quote or a CRLF may lie across two
    // chunks.
    auto more = [&] { return m_at < m_text.size() || fill(); };
    for (;;) {
        record.fields.clear();
        record.malformed.clear();
        if (!more())
            return false;
        record.line = m_line;
        QString field;
        bool started = false; // the field has a character, or began with a quote
        bool inQuotes = false, afterQuote = false;
        auto push = [&] {
            // The line a,,"" gives a, a null string and an empty one: the second field was never
            // started, the third was, by its quote.
            record.fields << (started ? (field.isNull() ? QStringLiteral("") : field) : QString());
            field = QString();
            started = inQuotes = afterQuote = false;
        };
        for (;;) {
            if (!more()) {
                if (inQuotes)
                    record.malformed = QStringLiteral("引号没有结束");
                push();
                break;
            }
            // After a closing quote, characters go one by one so that the check below can mark the
            // record malformed.
            if (!afterQuote) {
                // A run of ordinary characters goes in at once.
                const qsizetype from = m_at;
                const QChar *chars = m_text.constData();
                const qsizetype end = m_text.size();
                while (m_at < end) {
                    const char16_t u = chars[m_at].unicode();
                    if (u == u'"' || u == u'\r' || u == u'\n' || (!inQuotes && u == m_delimiter.unicode()))
                        break;
                    ++m_at;
                }
                if (m_at > from) {
                    field.append(chars + from, m_at - from);
                    started = true;
                    continue;
                }
            }
            const QChar c = m_text[m_at++];
            if (inQuotes) {
                if (c == quote) {
                    // Inside quotes, two quotes stand for one and a single one closes the field:
                    // "a""b" gives a"b.
                    if (more() && m_text[m_at] == quote) {
                        field += quote;
                        ++m_at;
                    } else {
                        inQuotes = false;
                        afterQuote = true;
                    }
                    continue;
                }
                if (c == lf || (c == cr && !(more() && m_text[m_at] == lf)))
                    ++m_line;
                field += c;
                continue;
            }
            if (c == m_delimiter) {
                push();
                continue;
            }
            if (c == cr || c == lf) {
                if (c == cr && more() && m_text[m_at] == lf)
                    ++m_at;
                ++m_line;
                push();
                break;
            }
            if (afterQuote) {
                if (record.malformed.isEmpty())
                    record.malformed = QStringLiteral("引号之后、分隔符之前还有文字");
                field += c;
                continue;
            }
            // A quote opens quoting only as the field's first character; in 5" it is kept as text.
            if (c == quote && !started) {
                inQuotes = true;
                started = true;
                continue;
            }
            field += c;
            started = true;
        }
        // A blank line is no record.
        if (record.fields.size() == 1 && record.fields[0].isNull() && record.malformed.isEmpty())
            continue;
        return true;
    }
}

} // namespace vantrel

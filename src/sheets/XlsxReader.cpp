/*
 * Unpacks the first worksheet of a workbook from its zip archive and hands it out one row at a
 * time. The constructor reads three small parts whole, following the sheet's relationship id to
 * its path and collecting the shared strings, then leaves the sheet's entry open. From there
 * next() parses, and whenever the parser runs out of input feed() unpacks another chunk for it. A
 * minizip handle has one current entry, so the sheet is opened only after the other parts are
 * read. Failures found on the way go through unreadable(), which throws.
 */
#include "sheets/XlsxReader.h"
#include "core/Error.h"

#include <QFile>
#include <QRegularExpression>
#include <minizip/unzip.h>

namespace vantrel {

namespace {

// 65536 bytes; entry() and feed() each put a buffer of this size on the stack.
constexpr int chunkBytes = 1 << 16;
// A part larger than this is no workbook a shop made; refused before it is unpacked.
constexpr quint64 largestPart = quint64(1) << 29;

// The column of a cell reference such as "AB12", from 0.
int columnOf(QStringView reference)
{
    // Letters count in base 26 with A as 1, not 0. For "AB12": A gives 1, B gives 1 * 26 + 2 = 28,
    // the digit ends the loop, and 27 is returned.
    int column = 0;
    bool any = false;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        any = true;
        // 16384 is Excel's last column, XFD. Testing inside the loop also keeps a long run of
        // letters from overflowing the int.
        if (column > 16384)
            return -1;
    }
    // A reference that does not begin with a capital letter has no column and gives -1.
    return any ? column - 1 : -1;
}

} // namespace

XlsxReader::XlsxReader(const QString &path) : m_path(path)
{
    m_zip = unzOpen64(QFile::encodeName(path).constData());
    if (!m_zip)
        unreadable(QStringLiteral("它不是 Excel 工作簿（XLSX 文件是一个 zip 压缩包）。"));
    // The first sheet as the workbook lists it, found through the workbook's relationships.
    QString sheetId;
    {
        QXmlStreamReader book(entry(QStringLiteral("xl/workbook.xml"), true));
        while (sheetId.isEmpty() && !book.atEnd()) {
            if (book.readNext() != QXmlStreamReader::StartElement || book.name() != QLatin1String("sheet"))
                continue;
            // The id is matched by namespace, not by its prefix, which each file may choose. The
            // ending "/relationships" fits both the transitional and the strict OOXML namespace.
            for (const QXmlStreamAttribute &a : book.attributes())
                if (a.name() == QLatin1String("id") && a.namespaceUri().endsWith(QLatin1String("/relationships")))
                    sheetId = a.value().toString();
        }
    }
    if (sheetId.isEmpty())
        unreadable(QStringLiteral("工作簿中没有工作表。"));
    QString target;
    {
        QXmlStreamReader rels(entry(QStringLiteral("xl/_rels/workbook.xml.rels"), true));
        while (!rels.atEnd()) {
            if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship")
                && rels.attributes().value(QLatin1String("Id")) == sheetId)
                target = rels.attributes().value(QLatin1String("Target")).toString();
        }
    }
    if (target.isEmpty())
        unreadable(QStringLiteral("找不到工作簿的第一个工作表。"));
    // A target with a leading slash counts from the root of the package, others from xl/:
    // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml", and "/xl/worksheets/sheet1.xml"
    // only loses its slash, since zip entry names have none.
    target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;

    // This part is optional, as a workbook may hold no shared text. entry() then returns no bytes
    // and the parser stops with a premature-end error, which the check after the loop lets
    // through.
    QXmlStreamReader strings(entry(QStringLiteral("xl/sharedStrings.xml"), false));
    while (!strings.atEnd()) {
        // The order matters: a cell refers to its text by position in this list, so an empty
        // string must be pushed too.
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == QLatin1String("si"))
            m_shared.push_back(unescaped(readText(strings)));
    }
    if (strings.hasError() && strings.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        unreadable(QStringLiteral("共享文字表已损坏（%1）。").arg(strings.errorString()));
    // Must come last: a later entry() call would move the handle away from the sheet.
    openSheet(target);
}

XlsxReader::~XlsxReader()
{
    // Still open when the caller stopped before the end of the sheet; feed() clears the flag once
    // it has closed the entry itself.
    if (m_sheetOpen)
        unzCloseCurrentFile(m_zip);
    if (m_zip)
        unzClose(m_zip);
}

void XlsxReader::unreadable(const QString &why) const
{
    throw Error(ErrorCatalog::SheetUnreadable, {m_path, why});
}

QByteArray XlsxReader::entry(const QString &name, bool required)
{
    // The 1 asks for a case-sensitive match of the name.
    if (unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK) {
        if (required)
            unreadable(QStringLiteral("压缩包中没有“%1”，它不是 Excel 工作簿。").arg(name));
        return QByteArray();
    }
    unz_file_info64 info{};
    // The declared size is checked before reserve() asks for that much memory; the limit of 1 <<
    // 29 is 512 MiB.
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK || info.uncompressed_size > largestPart
        || unzOpenCurrentFile(m_zip) != UNZ_OK)
        unreadable(QStringLiteral("无法解压“%1”。").arg(name));
    QByteArray bytes;
    bytes.reserve(qsizetype(info.uncompressed_size));
    char buffer[chunkBytes];
    int n = 0;
    while ((n = unzReadCurrentFile(m_zip, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    // Closing is where minizip reports a wrong checksum, once all the data has been read, so both
    // this result and a negative n count as damage.
    const int closed = unzCloseCurrentFile(m_zip);
    if (n < 0 || closed != UNZ_OK)
        unreadable(QStringLiteral("“%1”已损坏，无法解压。").arg(name));
    return bytes;
}

// Unlike entry(), this sets no limit on the size, because the sheet is unpacked in chunks and not
// kept whole.
void XlsxReader::openSheet(const QString &name)
{
    if (unzLocateFile(m_zip, name.toUtf8().constData(), 1) != UNZ_OK)
        unreadable(QStringLiteral("压缩包中没有第一个工作表“%1”。").arg(name));
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK || unzOpenCurrentFile(m_zip) != UNZ_OK)
        unreadable(QStringLiteral("无法解压“%1”。").arg(name));
    m_sheetOpen = true;
    m_sheetSize = qint64(info.uncompressed_size);
}

// Gives the parser one more chunk. True means there is new input to parse; false means the sheet
// has ended, or had ended before.
bool XlsxReader::feed()
{
    if (!m_sheetOpen)
        return false;
    char buffer[chunkBytes];
    const int n = unzReadCurrentFile(m_zip, buffer, sizeof buffer);
    if (n < 0)
        unreadable(QStringLiteral("工作表已损坏，无法解压。"));
    if (n == 0) {
        // Cleared before closing, so that the destructor does not close the entry again if the
        // checksum is wrong and this throws.
        m_sheetOpen = false;
        if (unzCloseCurrentFile(m_zip) != UNZ_OK)
            unreadable(QStringLiteral("工作表已损坏（校验和不符）。"));
        return false;
    }
    // Counted in unpacked bytes, the same unit as m_sheetSize, so position() and size() can be
    // compared.
    m_read += n;
    m_xml.addData(QByteArray(buffer, n));
    return true;
}

// Called with the reader on the <si> start tag; reads through its end tag. An empty string comes
// back as "" and not as null, because next() takes null for a cell without a value. On broken
// input it returns what it has, and the error stays in the reader for the caller to test.
QString XlsxReader::readText(QXmlStreamReader &xml)
{
    // Inside <si>: plain <t>, or rich runs <r><t>…</t></r>; <rPh> is a reading aid, left out.
    QString text;
    int skip = 0;
    for (;;) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument)
            return text;
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("rPh"))
            ++skip;
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("rPh"))
            --skip;
        else if (token == QXmlStreamReader::Characters && !skip)
            text += xml.text();
        else if (token == QXmlStreamReader::EndElement && xml.name() == QLatin1String("si"))
            return text.isNull() ? QStringLiteral("") : text;
    }
}

QString XlsxReader::unescaped(const QString &text)
{
    // Most texts hold no escape and skip the regular expression.
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype from = 0;
    // Matches do not overlap, which is what makes the escaped underscore work: in "_x005F_x000D_"
    // the first seven characters become "_", and the remaining "x000D_" lacks its leading
    // underscore, so the result is the literal "_x000D_".
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// Each call reads up to the end tag of the next row that has a value or a fault, so the parser
// rests between rows from one call to the next. A row with a fault is still returned, with the
// reason in record.malformed; damage to the XML or the zip throws instead.
bool XlsxReader::next(Record &record)
{
    // record.line is left alone, since a row without a number of its own counts on from it.
    record.fields.clear();
    record.malformed.clear();
    bool inRow = false;
    int column = 0;  // the cell after the last one opened
    QString type;    // the open cell's t attribute
    int inValue = 0; // inside <v>, or <is> (whose <rPh> runs are skipped)
    int skip = 0;
    QString value;
    for (;;) {
        const auto token = m_xml.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Running out of input is normal here: after feed() adds a chunk the parser resumes
            // where it stopped. If feed() has nothing more, the sheet is cut short and is refused.
            if (m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError && feed())
                continue;
            unreadable(QStringLiteral("工作表已损坏（%1）。").arg(m_xml.errorString()));
        }
        if (token == QXmlStreamReader::EndDocument)
            return false;
        const auto name = m_xml.name();
        if (token == QXmlStreamReader::Characters) {
            // Appended, not assigned: one value can arrive in several pieces, for instance when a
            // chunk ends inside it.
            if (inValue && !skip)
                value += m_xml.text();
            continue;
        }
        if (token == QXmlStreamReader::StartElement) {
            if (name == QLatin1String("row")) {
                inRow = true;
                column = 0;
                bool ok = false;
                const qint64 r = m_xml.attributes().value(QLatin1String("r")).toLongLong(&ok);
                record.line = ok ? r : record.line + 1;
            } else if (inRow && name == QLatin1String("c")) {
                const auto attributes = m_xml.attributes();
                // A cell may leave out its reference; it then stands right after the previous
                // cell.
                const int at = attributes.hasAttribute(QLatin1String("r")) ? columnOf(attributes.value(QLatin1String("r"))) : column;
                if (at < 0) {
                    record.malformed = QStringLiteral("单元格位置无法识别");
                    continue;
                }
                column = at + 1;
                type = attributes.value(QLatin1String("t")).toString();
                // Cells left out of the file become null fields: if "C5" is the first cell of its
                // row, at is 2, column is 3, and A and B are filled with nulls before it.
                while (record.fields.size() < column)
                    record.fields << QString();
            } else if (inRow && column > 0 && (name == QLatin1String("v") || name == QLatin1String("is"))) {
                inValue = 1;
                // Empty but not null, so an empty <v> or <is> still counts as a value when the row
                // is trimmed.
                value = QStringLiteral("");
            } else if (inValue && name == QLatin1String("rPh")) {
                ++skip;
            }
            continue;
        }
        if (token != QXmlStreamReader::EndElement)
            continue;
        if (inValue && name == QLatin1String("rPh")) {
            --skip;
        } else if (inValue && name == QLatin1String("v")) {
            inValue = 0;
            // In range, because a value is only opened once column is above 0, and the cell's
            // start tag has grown the list to that length.
            QString &cell = record.fields[column - 1];
            // The value is an index into the shared strings: "3" means the fourth one.
            if (type == QLatin1String("s")) {
                bool ok = false;
                const qint64 i = value.toLongLong(&ok);
                if (!ok || i < 0 || std::size_t(i) >= m_shared.size())
                    record.malformed = QStringLiteral("引用了不存在的共享文字");
                else
                    cell = m_shared[std::size_t(i)];
            } else if (type == QLatin1String("e")) {
                record.malformed = QStringLiteral("单元格是 Excel 的错误值 %1").arg(value);
            } else {
                // "str" is the text result of a formula and can hold escapes; numbers and the
                // other types are kept as stored.
                cell = type == QLatin1String("str") ? unescaped(value) : value;
            }
        } else if (inValue && name == QLatin1String("is")) {
            inValue = 0;
            record.fields[column - 1] = unescaped(value);
        } else if (name == QLatin1String("row")) {
            // Cells that carry only formatting leave nulls at the end of the row. They are
            // dropped, so the last field is the last cell that had a value.
            while (!record.fields.isEmpty() && record.fields.constLast().isNull())
                record.fields.removeLast();
            if (!record.fields.isEmpty() || !record.malformed.isEmpty())
                return true;
            inRow = false;
        }
    }
}

} // namespace vantrel

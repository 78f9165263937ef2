/*
 * Reads one table of a Jet or ACE database into a SourceTable through libmdb. MdbReader::read
 * checks the file and the encoding itself, opens the handle, sets its name conversion, finds the
 * table in the catalog and loads its columns; this order matters, since each step uses the one
 * before. RowDecoder then turns the raw fields of each row into values while libmdb's page buffer
 * still holds them. Offsets, lengths and links taken from the file are checked along the way, and
 * an inconsistency throws an Error, so the caller gets a whole table or none.
 */
#include "MdbReader.h"
#include "core/Error.h"
#include "TextDecoder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <memory>

// libmdb's header pulls in glib; glib's C++ templates must be seen outside extern "C".
#include <glib.h>
#include <mdbtools.h>

namespace vantrel {

namespace {

constexpr int offsetMask = 0x1fff; // row offsets carry flags in their top bits
// The top two bits of a memo's first word say where the text is, the other 30 give its length:
// 0x80000005 is five bytes in the cell itself. With neither bit set the text is in a chain of
// rows.
constexpr quint32 memoInline = 0x80000000u;
constexpr quint32 memoOnePage = 0x40000000u;
constexpr quint32 memoLengthMask = 0x3fffffffu;

Error damaged(const QString &path, const QString &what)
{
    return Error(ErrorCatalog::SourceDamaged, {path, what});
}

Error damaged(const QString &path, ErrorCatalog::Damage what, const QStringList &args = {})
{
    return damaged(path, ErrorCatalog::damage(what, args));
}

// Names the column types that RowDecoder::value doesn't convert, for the placeholder stored in
// their place.
QString typeName(int type)
{
    switch (type) {
    case MDB_BINARY: return QStringLiteral("二进制");
    case MDB_OLE: return QStringLiteral("OLE 对象");
    case MDB_REPID: return QStringLiteral("同步复制 ID");
    case MDB_COMPLEX: return QStringLiteral("多值字段");
    default: return QStringLiteral("类型 %1").arg(type);
    }
}

// Reads a signed little-endian number of 1 to 8 bytes. The bytes FE FF give 0xFFFE; bit 15 is set,
// so the upper bits are filled with ones and the result is -2. Callers that want an unsigned
// 32-bit number cast the result, which drops those ones again.
qint64 readLE(const unsigned char *p, int bytes)
{
    quint64 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    // Eight bytes need no extension, and shifting a 64-bit value by 64 would be undefined.
    if (bytes < 8 && (v & (quint64(1) << (bytes * 8 - 1))))
        v |= ~quint64(0) << (bytes * 8); // sign-extend
    return qint64(v);
}

double readDouble(const unsigned char *p)
{
    // Copied rather than read through a cast pointer, because a cell may start at an address that
    // isn't aligned for a double.
    double d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

float readSingle(const unsigned char *p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// Currency is a 64-bit count of ten-thousandths.
QString moneyText(qint64 units)
{
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also works for the smallest qint64, whose magnitude doesn't
    // fit the signed type. The padding below keeps leading zeros: -12345 becomes -1.2345 and 5
    // becomes 0.0005.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(magnitude / 10000)
        .arg(magnitude % 10000, 4, 10, QLatin1Char('0'));
}

// Days since 1899-12-30, the fraction being the time of day.
QString dateTimeText(double days)
{
    // The limits are 1 January 100 and 31 December 9999. The empty result tells RowDecoder::value
    // that the cell holds no usable date; NaN needs the isfinite test, as it passes both
    // comparisons.
    if (!std::isfinite(days) || days < -657434.0 || days > 2958465.0)
        return QString();
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const double whole = std::trunc(days);
    // The fraction counts forward from midnight even when the number is negative: -1.25 is
    // 1899-12-29 06:00:00, not 18:00 the day before. Rounding can give a full 86400 seconds, which
    // addSecs carries into the next day.
    const double seconds = std::round(std::fabs(days - whole) * 86400.0);
    const QDateTime t = epoch.addDays(qint64(whole)).addSecs(qint64(seconds));
    return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Zero means that no size is required, as for text, memos and types that aren't converted.
int fixedWidth(int type)
{
    switch (type) {
    case MDB_BYTE: return 1;
    case MDB_INT: return 2;
    case MDB_LONGINT: return 4;
    case MDB_FLOAT: return 4;
    case MDB_MONEY: return 8;
    case MDB_DOUBLE: return 8;
    case MDB_DATETIME: return 8;
    case MDB_NUMERIC: return 17;
    default: return 0;
    }
}

struct HandleCloser {
    void operator()(MdbHandle *h) const { mdb_close(h); }
};
struct TableFreer {
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};

// Puts the handle's own conversion in place of the one mdb_open chose from the header or
// the environment: names (table, columns) come back as UTF-8 from the given encoding.
bool setHandleEncoding(MdbHandle *mdb, const char *fileCharset)
{
    // Both directions are opened before the handle is changed, so on failure it keeps the
    // conversions it had.
    const iconv_t in = iconv_open("UTF-8", fileCharset);
    const iconv_t out = iconv_open(fileCharset, "UTF-8");
    if (in == iconv_t(-1) || out == iconv_t(-1)) {
        if (in != iconv_t(-1))
            iconv_close(in);
        if (out != iconv_t(-1))
            iconv_close(out);
        return false;
    }
    if (mdb->iconv_in != iconv_t(-1))
        iconv_close(mdb->iconv_in);
    if (mdb->iconv_out != iconv_t(-1))
        iconv_close(mdb->iconv_out);
    // The handle owns the new descriptors from here on; mdb_close closes them.
    mdb->iconv_in = in;
    mdb->iconv_out = out;
    return true;
}

// Turns the fields of a cracked row into SourceTable values. It borrows the handle, which must
// stay open as long as the decoder is used.
class RowDecoder {
public:
    RowDecoder(MdbHandle *mdb, const QString &path, const QString &encoding)
        : m_mdb(mdb),
          m_path(path),
          m_jet3(IS_JET3(mdb))
    {
        // Jet 4 text needs no code page, so the pointer stays null there; text() tests the same
        // flag before using it.
        if (m_jet3)
            m_decoder = std::make_unique<TextDecoder>(encoding);
    }

    SourceTable::Value value(MdbColumn *col, const MdbField &field, int row)
    {
        const int type = col->col_type;
        // This must come before the null test, or every false would be imported as a missing
        // value.
        if (type == MDB_BOOL) // the null bit is the value
            return SourceTable::Value::ofInteger(field.is_null ? 0 : 1);
        if (field.is_null)
            return SourceTable::Value::null();
        const int pageSize = int(m_mdb->fmt->pg_size);
        // The position comes from the file, so the field must lie within the page before its bytes
        // are read. In a page of 4096 bytes, a field of 8 at 4090 would end at 4098 and is
        // refused.
        if (field.start < 0 || field.siz < 0 || field.start + field.siz > pageSize
            || (field.siz > 0 && !field.value))
            throw damaged(m_path, rowText(row, col));
        const auto *p = static_cast<const unsigned char *>(field.value);
        const int width = fixedWidth(type);
        if (width && field.siz < width)
            throw damaged(m_path, rowText(row, col));
        switch (type) {
        case MDB_BYTE: return SourceTable::Value::ofInteger(p[0]);
        case MDB_INT: return SourceTable::Value::ofInteger(readLE(p, 2));
        case MDB_LONGINT: return SourceTable::Value::ofInteger(readLE(p, 4));
        // Widening is exact, so a single stored as 0.1 appears as about 0.10000000149.
        case MDB_FLOAT: return SourceTable::Value::ofReal(double(readSingle(p)));
        case MDB_DOUBLE: return SourceTable::Value::ofReal(readDouble(p));
        // Kept as decimal text, since most amounts with four decimals have no exact binary form.
        case MDB_MONEY: return SourceTable::Value::ofDecimal(moneyText(readLE(p, 8)));
        case MDB_DATETIME: {
            const QString t = dateTimeText(readDouble(p));
            if (t.isEmpty()) // outside what Jet can hold: shown, never stored as a date
                return SourceTable::Value::unsupported(QStringLiteral("无效的日期时间"));
            return SourceTable::Value::ofDateTime(t);
        }
        case MDB_NUMERIC: {
            // libmdb reads the digits from the handle's current page at field.start, not through
            // p. The string it returns belongs to the caller, hence the g_free.
            char *s = mdb_numeric_to_string(m_mdb, field.start, col->col_scale, col->col_prec);
            const QString t = QString::fromLatin1(s);
            g_free(s);
            return SourceTable::Value::ofDecimal(t);
        }
        case MDB_TEXT: return text(p, std::size_t(field.siz));
        case MDB_MEMO: return memo(p, field.siz, row, col);
        default: return SourceTable::Value::unsupported(typeName(type));
        }
    }

private:
    QString rowText(int row, MdbColumn *col) const
    {
        return ErrorCatalog::damage(ErrorCatalog::Damage::Cell, {QString::number(row), QString::fromUtf8(col->name)});
    }

    SourceTable::Value text(const unsigned char *p, std::size_t size) const
    {
        const TextDecoder::Result r = m_jet3 ? m_decoder->decode(p, size) : TextDecoder::decodeUnicode(p, size);
        return SourceTable::Value::ofText(r.text, r.replaced);
    }

    // A memo cell holds a 12-byte header: length and storage flags, then where the text
    // is: in the row itself, in one long-value row, or in a chain of long-value rows.
    SourceTable::Value memo(const unsigned char *p, int size, int row, MdbColumn *col)
    {
        // A cell that isn't null but has no bytes is empty text, which stays distinct from a
        // missing value.
        if (size == 0)
            return SourceTable::Value::ofText(QString());
        if (size < MDB_MEMO_OVERHEAD)
            throw damaged(m_path, rowText(row, col));
        const quint32 head = quint32(readLE(p, 4));
        const quint32 length = head & memoLengthMask;
        QByteArray bytes;
        if (head & memoInline) {
            // The stated length has to fill the cell exactly: a cell of 17 bytes leaves 5 after
            // the 12-byte header.
            if (length != quint32(size - MDB_MEMO_OVERHEAD))
                throw damaged(m_path, rowText(row, col));
            bytes = QByteArray(reinterpret_cast<const char *>(p + MDB_MEMO_OVERHEAD), int(length));
        } else if (head & memoOnePage) {
            // The row may be longer than the text, and the surplus is cut off; a shorter one means
            // text is missing.
            const QByteArray part = longValueRow(quint32(readLE(p + 4, 4)), row, col);
            if (quint32(part.size()) < length)
                throw damaged(m_path, rowText(row, col));
            bytes = part.left(qsizetype(length));
        } else {
            quint32 next = quint32(readLE(p + 4, 4));
            // A row of exactly four bytes has a link but no text, so a ring of such rows would
            // never reach the length. Remembering the links already followed ends it.
            QSet<quint32> seen;
            while (next != 0 && quint32(bytes.size()) < length) {
                if (seen.contains(next))
                    throw damaged(m_path, rowText(row, col));
                seen.insert(next);
                const QByteArray part = longValueRow(next, row, col);
                if (part.size() < 4)
                    throw damaged(m_path, rowText(row, col));
                // Each row of a chain starts with the link to the next one, zero at the end; its
                // text begins after those four bytes.
                next = quint32(readLE(reinterpret_cast<const unsigned char *>(part.constData()), 4));
                bytes += part.mid(4);
            }
            // Catches both a chain that ended too early and a last row that ran past the stated
            // length.
            if (quint32(bytes.size()) != length)
                throw damaged(m_path, rowText(row, col));
        }
        return text(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()));
    }

    // Fetches the row that a memo points to. The low byte of pageRow is the row and the rest the
    // page, so 0x0502 is row 2 on page 5. The row and col arguments serve only the error message.
    QByteArray longValueRow(quint32 pageRow, int row, MdbColumn *col)
    {
        void *buf = nullptr;
        int offset = 0;
        size_t len = 0;
        if (mdb_find_pg_row(m_mdb, int(pageRow), &buf, &offset, &len) != 0 || !buf
            || std::size_t(offset) + len > std::size_t(m_mdb->fmt->pg_size))
            throw damaged(m_path, rowText(row, col));
        // This makes a copy, because libmdb reuses the buffer for the next row it looks up, as
        // happens along a chain.
        return QByteArray(static_cast<const char *>(buf) + offset, qsizetype(len));
    }

    MdbHandle *m_mdb;
    QString m_path;
    bool m_jet3;
    std::unique_ptr<TextDecoder> m_decoder;
};

} // namespace

// Both forms are kept: m_requested is what the user asked for, which the notes quote, and
// m_encoding is what the text is decoded with.
MdbReader::MdbReader(const QString &encoding)
    : m_requested(encoding.trimmed()),
      m_encoding(effectiveEncoding(encoding))
{
}

namespace {
bool isGb2312(const QString &requested)
{
    static const QStringList names = {QStringLiteral("GB2312"), QStringLiteral("EUC-CN"),
                                      QStringLiteral("CSGB2312"), QStringLiteral("GB_2312-80"),
                                      QStringLiteral("EUCCN"), QStringLiteral("CP20936")};
    return names.contains(requested.trimmed().toUpper());
}
} // namespace

// GBK contains all of GB2312, so asking for the smaller set gives the default as well: "gb2312" is
// replaced, while " BIG5 " is only trimmed.
QString MdbReader::effectiveEncoding(const QString &requested)
{
    if (requested.trimmed().isEmpty() || isGb2312(requested))
        return defaultEncoding();
    return requested.trimmed();
}

SourceTable MdbReader::read(const QString &path, const QString &tableName)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(ErrorCatalog::SourceNotFound, {path});
    if (!info.isFile())
        throw Error(ErrorCatalog::SourceNotAFile, {path});
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(ErrorCatalog::SourceUnreadable, {path, ErrorCatalog::systemReason(errno)});
        // The signature is at bytes 4 to 18. A file too short to hold it yields a shorter piece,
        // which matches neither name.
        const QByteArray head = file.read(32);
        const QByteArray magic = head.mid(4, 15);
        if (magic != QByteArrayLiteral("Standard Jet DB") && magic != QByteArrayLiteral("Standard ACE DB"))
            throw Error(ErrorCatalog::SourceNotJet, {path});
    }
    if (!TextDecoder::isKnown(m_encoding))
        throw Error(ErrorCatalog::UnknownEncoding, {m_encoding});

    std::unique_ptr<MdbHandle, HandleCloser> mdb(mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS));
    if (!mdb)
        throw Error(ErrorCatalog::SourceNotReadableJet, {path});

    SourceTable result;
    const bool jet3 = IS_JET3(mdb.get());
    switch (mdb->f->jet_version) {
    case MDB_VER_JET3: result.format = QStringLiteral("Jet 3"); break;
    case MDB_VER_JET4: result.format = QStringLiteral("Jet 4"); break;
    default: result.format = QStringLiteral("Access 2007 或更新"); break;
    }
    if (jet3) {
        result.encoding = m_encoding;
        // The declared code page never changes how the text is read; it only leads to a note, and
        // only when the user named no encoding. A file declaring 950 gets one, a file declaring
        // 936, which is GBK, doesn't.
        const int declared = mdb->f->code_page;
        if (m_requested.isEmpty() && declared != 0 && declared != 936 && declared != 1252)
            result.notes << QStringLiteral("文件头声明的代码页是 %1，文字仍按 GBK 读取；如果导入的文字不对，"
                                           "请用 --encoding 指定文件的编码。")
                                .arg(declared);
        if (isGb2312(m_requested))
            result.notes << QStringLiteral("按 GBK 读取文本，而不是 %1：GBK 包含 GB2312 的全部字符，"
                                           "GB2312 会把 GBK 才有的字（如 堃、喆、镕）读成问号。")
                                .arg(m_requested);
    } else if (!m_requested.isEmpty()) {
        result.notes << QStringLiteral("%1 文件的文本是 Unicode，--encoding %2 不起作用。")
                            .arg(result.format, m_requested);
    }
    // This must happen before the catalog is read, because libmdb converts the names while reading
    // it, and the table is found by comparing them.
    if (!setHandleEncoding(mdb.get(), jet3 ? m_encoding.toLatin1().constData() : "UTF-16LE"))
        throw Error(ErrorCatalog::UnknownEncoding, {m_encoding});

    if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
        throw damaged(path, ErrorCatalog::Damage::Catalog);
    MdbCatalogEntry *entry = nullptr;
    QStringList tables;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto *e = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        if (!e || e->object_type != MDB_TABLE)
            continue;
        const QString name = QString::fromUtf8(e->object_name);
        if (name == tableName)
            entry = e;
        else if (!name.startsWith(QLatin1String("MSys")))
            tables << name;
    }
    if (!entry) {
        using Note = ErrorCatalog::Note;
        // On Jet 3 the message also gives the encoding, since a wrong one garbles the names and
        // can itself be why the table wasn't found.
        throw Error(ErrorCatalog::SourceTableMissing,
                    {path, tableName,
                     tables.isEmpty() ? QString() : ErrorCatalog::note(Note::TablesThere, tables.join(QStringLiteral("、"))),
                     jet3 ? ErrorCatalog::note(Note::NamesReadAs, m_encoding) : QString()});
    }

    // Declared after the handle, so it is destroyed first, while the handle and the catalog entry
    // it refers to still exist.
    std::unique_ptr<MdbTableDef, TableFreer> table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()) || !table->columns)
        throw damaged(path, ErrorCatalog::Damage::TableDefinition, {tableName});
    // Without its page map libmdb would walk a null pointer looking for the data pages.
    if (!table->usage_map || table->map_sz == 0)
        throw damaged(path, ErrorCatalog::Damage::PageMap, {tableName});
    std::vector<MdbColumn *> columns;
    // Stops at the smaller of the two counts, so the array isn't read past its end; the comparison
    // after the loop then refuses a definition with too few columns.
    for (unsigned int i = 0; i < table->num_cols && i < table->columns->len; ++i) {
        auto *col = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, i));
        if (!col)
            throw damaged(path, ErrorCatalog::Damage::TableDefinition, {tableName});
        columns.push_back(col);
        result.columns << QString::fromUtf8(col->name);
    }
    if (columns.size() != table->num_cols)
        throw damaged(path, ErrorCatalog::Damage::TableDefinition, {tableName});

    RowDecoder decoder(mdb.get(), path, m_encoding);
    std::vector<MdbField> fields(columns.size() + 1);
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        const int rowNumber = int(result.rows.size()) + 1;
        int start = 0;
        size_t size = 0;
        // mdb_fetch_row has already moved cur_row past the row it delivered, hence the minus one.
        // The row is located again to get at its raw fields and null flags.
        if (table->cur_row == 0 || mdb_find_row(mdb.get(), int(table->cur_row - 1), &start, &size) != 0)
            throw damaged(path, ErrorCatalog::Damage::Row, {QString::number(rowNumber)});
        // The mask leaves the low 13 bits, the position within the page: 0x4123 becomes 0x0123.
        if (mdb_crack_row(table.get(), start & offsetMask, size, fields.data()) < 0)
            throw damaged(path, ErrorCatalog::Damage::Row, {QString::number(rowNumber)});
        SourceTable::Row row(columns.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const MdbField &field = fields[i];
            // The column number is used as an index into both columns and row, so it is checked
            // first.
            if (field.colnum < 0 || std::size_t(field.colnum) >= columns.size())
                throw damaged(path, ErrorCatalog::Damage::Row, {QString::number(rowNumber)});
            row[std::size_t(field.colnum)] = decoder.value(columns[std::size_t(field.colnum)], field, rowNumber);
        }
        result.rows.push_back(std::move(row));
    }
    // libmdb passes over rows it cannot place without a word; the table definition
    // says how many there are.
    if (result.rows.size() < table->num_rows)
        throw damaged(path, ErrorCatalog::Damage::RowsMissing,
                      {tableName, QString::number(table->num_rows), QString::number(result.rows.size())});
    // Only a shortfall was refused above; a table with more rows than its definition counts is
    // returned with all of them.
    return result;
}

} // namespace vantrel

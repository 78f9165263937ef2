/*
 * Makes tagged table values and turns a whole table into one byte stream and back. The reader and
 * writer share no field names, only an order: magic, header fields, row count, then each row's
 * width and its values. A change to that order in one must be made in the other. Reading is all or
 * nothing, so a caller never gets part of a table.
 */
#include "SourceTable.h"

#include <QDataStream>
#include <QIODevice>

namespace vantrel {

SourceTable::Value SourceTable::Value::ofText(const QString &t, int replacedCount)
{
    Value v;
    v.kind = Text;
    // A present but empty text is stored as a non-null string. QDataStream writes null and empty
    // strings differently, so the distinction also survives the trip.
    v.text = t.isNull() ? QString(QLatin1String("")) : t;
    v.replaced = replacedCount;
    return v;
}

SourceTable::Value SourceTable::Value::ofInteger(qint64 i)
{
    Value v;
    v.kind = Integer;
    v.integer = i;
    return v;
}

SourceTable::Value SourceTable::Value::ofReal(double r)
{
    Value v;
    v.kind = Real;
    v.real = r;
    return v;
}

SourceTable::Value SourceTable::Value::ofDecimal(const QString &t)
{
    Value v;
    v.kind = Decimal;
    v.text = t;
    return v;
}

SourceTable::Value SourceTable::Value::ofDateTime(const QString &t)
{
    Value v;
    v.kind = DateTime;
    v.text = t;
    return v;
}

SourceTable::Value SourceTable::Value::unsupported(const QString &typeName)
{
    Value v;
    v.kind = Unsupported;
    v.text = typeName;
    return v;
}

namespace {
constexpr quint32 magic = 0x56494D50; // "VIMP"
}

QByteArray SourceTable::serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins how Qt types are encoded; deserialize must set the same version, whatever Qt's default
    // is.
    out.setVersion(QDataStream::Qt_6_4);
    out << magic << format << encoding << columns << notes << quint64(rows.size());
    for (const Row &row : rows) {
        out << quint32(row.size());
        for (const Value &v : row)
            out << quint8(v.kind) << v.text << v.integer << v.real << qint32(v.replaced);
    }
    return bytes;
}

SourceTable SourceTable::deserialize(const QByteArray &bytes, bool *ok)
{
    SourceTable t;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 head = 0;
    quint64 rowCount = 0;
    in >> head >> t.format >> t.encoding >> t.columns >> t.notes >> rowCount;
    bool good = in.status() == QDataStream::Ok && head == magic;
    for (quint64 r = 0; good && r < rowCount; ++r) {
        quint32 width = 0;
        in >> width;
        // Checked before the row is allocated, so a damaged width cannot ask for more cells than
        // there are columns.
        if (in.status() != QDataStream::Ok || width != quint32(t.columns.size())) {
            good = false;
            break;
        }
        Row row(width);
        for (Value &v : row) {
            quint8 kind = 0;
            qint32 replaced = 0;
            in >> kind >> v.text >> v.integer >> v.real >> replaced;
            v.kind = Value::Kind(kind);
            v.replaced = replaced;
            // Unsupported must stay the last Kind, because this range check relies on it.
            if (kind > Value::Unsupported)
                good = false;
        }
        t.rows.push_back(std::move(row));
    }
    // Leftover bytes after the last row also count as failure, as does a stream that ended early.
    good = good && in.status() == QDataStream::Ok && in.atEnd();
    if (ok)
        *ok = good;
    return good ? t : SourceTable();
}

} // namespace vantrel

#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace vantrel {

// What the reader took out of the old file's book table: every column it has, every row in
// file order, each value tagged with how the file stored it. Travels as bytes from the
// reading child process to the importer.
class SourceTable {
public:
    struct Value {
        enum Kind : quint8 {
            Null,
            Text,        // text and memo columns, decoded
            Integer,     // byte, integer, long integer, yes/no
            Real,        // single, double
            Decimal,     // currency and decimal columns: exact text such as "39.8000"
            DateTime,    // text "yyyy-MM-dd hh:mm:ss"
            Unsupported, // binary, OLE object and other kinds the book table cannot hold
        };
        Kind kind = Null;
        QString text; // Text, Decimal, DateTime; the type's name for Unsupported
        qint64 integer = 0;
        double real = 0;
        int replaced = 0; // Text: places where the stored bytes could not be decoded

        static Value null() { return {}; }
        static Value ofText(const QString &t, int replacedCount = 0);
        static Value ofInteger(qint64 v);
        static Value ofReal(double v);
        static Value ofDecimal(const QString &t);
        static Value ofDateTime(const QString &t);
        static Value unsupported(const QString &typeName);
    };
    using Row = std::vector<Value>;

    QString format;      // "Jet 3", "Jet 4", …
    QString encoding;    // the text encoding used for a Jet 3 file; empty for Unicode formats
    QStringList columns; // names in the file's column order
    std::vector<Row> rows;
    QStringList notes; // what the reader noticed about the file itself

    int columnIndex(const QString &name) const { return columns.indexOf(name); }

    QByteArray serialize() const;
    static SourceTable deserialize(const QByteArray &bytes, bool *ok);
};

} // namespace vantrel

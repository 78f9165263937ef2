#pragma once
#include <QString>
#include <QStringList>

namespace vantrel {

// Where a spreadsheet's rows come from, one record at a time, so a file of a million rows is
// never held whole. A null field is a cell with nothing in it; an empty one is an empty text
// (a CSV file's ""), which is not the same.
class SheetSource {
public:
    struct Record {
        qint64 line = 0; // the file's line (CSV) or the sheet's row (XLSX) it starts on
        QStringList fields;
        QString malformed; // why the record could not be read as written, empty when it could
    };

    virtual ~SheetSource() = default;
    // False at the end. Throws Error when the file itself cannot be read on.
    virtual bool next(Record &record) = 0;
    // What the file is and how it is read, for the message: "CSV 文件（UTF-8，逗号分隔）".
    virtual QString describe() const = 0;
    // The encoding, for a CSV file; empty for a workbook.
    virtual QString encoding() const { return QString(); }
    // How far reading has come, in the units of size().
    virtual qint64 position() const = 0;
    virtual qint64 size() const = 0;
};

} // namespace vantrel

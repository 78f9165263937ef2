#pragma once
#include "sheets/SheetEncoding.h"

#include <QString>
#include <functional>

namespace vantrel {

// Every book of a book list into a spreadsheet file: a header row of the nine column names,
// then the books in key order, every value whole as stored. The file appears only when
// complete (an existing one is replaced whole then); on failure or cancel none is left.
class BookExport {
public:
    enum class Format { Csv,
                        Xlsx };
    struct Options {
        Format format = Format::Csv;
        SheetEncoding::Kind encoding = SheetEncoding::Utf8Bom; // CSV only
    };
    // Called now and then with the books written and the whole count; false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The format a file name asks for: .xlsx, else CSV.
    static Format formatOf(const QString &path);

    // Returns the books written. Throws Error (SheetCancelled when progress said stop).
    // The books are read in pages of short reads, so a long export holds no snapshot that
    // would keep a saving program's log growing: each book that stays in the list meanwhile
    // is written once. `changedWhileRead` tells whether others saved between the pages, so
    // that the rows were read at different times.
    static qint64 write(const QString &database, const QString &output, const Options &options,
                        const Progress &progress = {}, bool *changedWhileRead = nullptr);
};

} // namespace vantrel

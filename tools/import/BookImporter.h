#pragma once
#include "SourceTable.h"

#include <QString>
#include <QStringList>

namespace vantrel {

// Writes a new book database from the rows read out of the old file. Every value either
// comes across as it was, or is listed: a value the book table refuses (a price that is not
// a number) stops the import, or with refusedAsNull is stored as NULL and listed; text that
// could not be decoded is stored with U+FFFD and listed. The file appears at the target
// only when complete.
class BookImporter {
public:
    struct Options {
        bool refusedAsNull = false;
    };
    struct Result {
        int rows = 0;
        QStringList notes;
    };

    BookImporter() = default;
    explicit BookImporter(const Options &options) : m_options(options) { }

    // Before any reading: the target must not exist. createFolder makes a missing folder
    // (the fixed place); otherwise the folder must exist. Throws Error.
    // Nor may -wal, -shm or -journal files lie beside it. Leftovers of an import that was
    // killed are removed first.
    static void checkTarget(const QString &target, bool createFolder);
    static void removeLeftovers(const QString &target);

    // Throws Error; no file is left at target then.
    Result write(const SourceTable &source, const QString &target) const;

private:
    Options m_options;
};

} // namespace vantrel

#pragma once
#include "sheets/SheetEncoding.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

namespace vantrel {

class Database;
class SheetSource;

// Books from a spreadsheet (CSV, or an XLSX workbook's first sheet) into a book list. The
// header row names the columns, in any order; a column the file lacks stays empty, one the
// book table lacks refuses the file. Every row is checked as the entry window checks a save
// (numbers, full-width digits, the entry boxes' lengths): one bad row refuses the whole file,
// the message lists the first 20 by line, column and value, and nothing is written.
class SheetImport {
public:
    struct Options {
        std::optional<SheetEncoding::Kind> encoding; // CSV only; found when not given
        // How long append() waits for another writer of the list (another import, a clerk's
        // save) to finish before it gives up saying the list is busy.
        int waitForWritersMs = 5000;
    };
    // Called with how far reading has come and where it ends; false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    struct BadRow {
        qint64 line = 0;
        QString column; // empty when the row itself is wrong
        QString value;
        QString why;
    };
    struct Outcome {
        QString described;                   // the file as read: "CSV 文件（UTF-8，逗号分隔）"
        QString encoding;                    // CSV: the encoding used; empty for a workbook
        QStringList columns;                 // the header's names, in the file's order
        qint64 rows = 0;                     // books in the file
        std::vector<QVariantList> firstRows; // up to previewRows, nine values each as they will be stored
        std::vector<BadRow> badRows;         // the first listedBadRows
        qint64 badCount = 0;
    };
    static constexpr int previewRows = 20;
    static constexpr int listedBadRows = 20;

    // A file this reads, by its name: .csv, .tsv, .txt, .xlsx.
    static bool isSheet(const QString &path);

    // Reads and checks the whole file, writing nothing: what a preview shows. Throws Error
    // when the file cannot be read at all (not bad rows: those are in the outcome).
    static Outcome inspect(const QString &file, const Options &options, const Progress &progress = {});
    // Adds the file's books to the book list at `database` in one transaction.
    static Outcome append(const QString &file, const QString &database, const Options &options,
                          const Progress &progress = {});
    // Makes a new book list at `target` (a new file, or a server's database without one)
    // holding the file's books; a file appears only when complete.
    static Outcome create(const QString &file, const QString &target, const Options &options,
                          const Progress &progress = {});

    // The refusal for an outcome with bad rows: Error(SheetBadRows) listing them.
    [[noreturn]] static void refuse(const QString &file, const Outcome &outcome);
    // One bad row as the listing words it.
    static QString describe(const BadRow &bad);

private:
    static void read(const QString &file, const Options &options, const Progress &progress, Outcome &outcome,
                     const std::function<void(const QVariantList &, qint64 line)> &store);
};

} // namespace vantrel

/*
 * Checks a spreadsheet against the book table's columns and stores its rows all together or not at
 * all. read() does the work for inspect(), append() and create(): it maps the header to book
 * columns, converts cells with stored(), and passes good rows to the store callback until the
 * first bad one. Bad rows do not make read() throw; they are gathered in the Outcome, so a caller
 * that stores must look at badCount and call refuse() before it commits. An exception on the way
 * skips the commit.
 */
#include "sheets/SheetImport.h"
#include "sheets/CsvReader.h"
#include "sheets/XlsxReader.h"
#include "core/Error.h"
#include "data/BookSchema.h"
#include "data/BookWriter.h"
#include "data/Database.h"
#include "data/NewBookFile.h"
#include "data/NumberText.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace vantrel {

namespace {

constexpr qint64 progressEvery = 1000;

// The name's ending alone decides: .xlsx in any case goes to XlsxReader and the encoding option is
// ignored, everything else is read as CSV.
std::unique_ptr<SheetSource> openSource(const QString &file, const SheetImport::Options &options)
{
    if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return std::make_unique<XlsxReader>(file);
    return std::make_unique<CsvReader>(file, options.encoding, BookSchema::columns());
}

// The value a cell stores, as a clerk's save in the entry window stores what was typed;
// or an empty QVariant with why set.
QVariant stored(const QString &column, const QString &text, QString *why)
{
    // why stays empty here, so the caller takes the null value as NULL, not as a refusal.
    if (text.isNull())
        return QVariant();
    if (!BookSchema::isNumeric(column)) {
        if (text.contains(QChar(0))) {
            *why = QStringLiteral("含有空字符（U+0000），图书记录表不存它。");
            return QVariant();
        }
        const int limit = BookSchema::entryLimit(column);
        // A text of no more UTF-16 units than the limit has no more characters either.
        if (limit > 0 && text.size() > limit) {
            const int length = BookSchema::characters(text);
            if (length > limit) {
                *why = QStringLiteral("有 %1 个字，录入窗口中这一栏最多 %2 个字。").arg(length).arg(limit);
                return QVariant();
            }
        }
        return QVariant(text);
    }
    const QString number = NumberText::normalized(text);
    if (number.isEmpty())
        return QVariant(); // as an emptied box: NULL
    if (column == QStringLiteral("图书定价")) {
        static const QRegularExpression price(QStringLiteral("^[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!price.match(number).hasMatch() || !ok || !std::isfinite(value)) {
            *why = QStringLiteral("不是数字。") + ErrorCatalog::takes(ErrorCatalog::Takes::Number, column);
            return QVariant();
        }
        // As typed, so a server keeps the decimals as written (45.50); a file stores the number.
        return QVariant(number);
    }
    // A fraction of zeros is allowed: 12.00 gives 12, while 12.5 does not match. Digits beyond the
    // range of qint64 match but leave ok false, so they are refused too.
    static const QRegularExpression count(QStringLiteral("^([+-]?\\d+)(?:\\.0*)?$"));
    const auto m = count.match(number);
    bool ok = false;
    const qint64 value = m.hasMatch() ? m.captured(1).toLongLong(&ok) : 0;
    if (!ok) {
        *why = QStringLiteral("不是整数。") + ErrorCatalog::takes(ErrorCatalog::Takes::WholeNumber, column);
        return QVariant();
    }
    return QVariant(value);
}

// A row the table refuses is named by its line; the engine's refusal says the rest. The
// writer finds it when the row's batch goes in, which may be some lines later.
void nameLines(BookWriter &writer, const QString &file)
{
    writer.setRefusalNamer([file](qint64 line, const Error &refusal) {
        // refuse() throws, so the namer reports the row in the same form as rows read() finds bad.
        // With no column set, describe() gives just the line and the reason.
        SheetImport::Outcome one;
        one.badCount = 1;
        one.badRows.push_back({line, QString(), QString(), refusal.text()});
        SheetImport::refuse(file, one);
    });
}

} // namespace

bool SheetImport::isSheet(const QString &path)
{
    for (const char *suffix : {".csv", ".tsv", ".txt", ".xlsx"})
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

QString SheetImport::describe(const BadRow &bad)
{
    if (bad.column.isEmpty())
        return QStringLiteral("第 %1 行：%2").arg(bad.line).arg(bad.why);
    QString value = ErrorCatalog::shortened(bad.value);
    // Escaped so that a value with line breaks still takes one line of the listing.
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // The three texts go in with one arg() call, so a %3 inside a cell's value is not taken for a
    // placeholder.
    return QStringLiteral("第 %1 行，“%2”的值“%3”%4").arg(bad.line).arg(bad.column, value, bad.why);
}

void SheetImport::refuse(const QString &file, const Outcome &outcome)
{
    QStringList lines;
    for (const BadRow &bad : outcome.badRows)
        lines << QStringLiteral("  ") + describe(bad);
    const qint64 listedRows = qint64(outcome.badRows.size());
    // badCount goes on past the listed rows: with 25 bad rows, 20 are listed and 5 are counted
    // here.
    if (outcome.badCount > listedRows)
        lines << QStringLiteral("  ……另有 %1 行没有列出。").arg(outcome.badCount - listedRows);
    throw Error(ErrorCatalog::SheetBadRows, {file, QString::number(outcome.badCount), lines.join(QLatin1Char('\n'))});
}

void SheetImport::read(const QString &file, const Options &options, const Progress &progress, Outcome &outcome,
                       const std::function<void(const QVariantList &, qint64 line)> &store)
{
    const std::unique_ptr<SheetSource> source = openSource(file, options);
    outcome.described = source->describe();
    outcome.encoding = source->encoding();
    const QStringList &book = BookSchema::columns();

    SheetSource::Record record;
    if (!source->next(record))
        throw Error(ErrorCatalog::SheetNoHeader, {file});
    std::vector<int> columnAt; // the book column of each field, -1 for one without a name
    QStringList unknown;
    for (QString name : record.fields) {
        name = name.trimmed();
        if (name.startsWith(QChar(0xFEFF)))
            name.remove(0, 1);
        outcome.columns << name;
        const int c = int(book.indexOf(name));
        // Unknown names are collected so that one message can show them all; a column without a
        // name gets -1 and is allowed as long as its cells are empty.
        if (c < 0 && !name.isEmpty())
            unknown << QStringLiteral("“%1”").arg(ErrorCatalog::shortened(name));
        if (c >= 0 && std::find(columnAt.begin(), columnAt.end(), c) != columnAt.end())
            throw Error(ErrorCatalog::SheetDuplicateColumn, {file, name});
        columnAt.push_back(c);
    }
    if (!unknown.isEmpty())
        throw Error(ErrorCatalog::SheetUnknownColumns, {file, unknown.join(QStringLiteral("、")), book.join(QStringLiteral("、"))});

    auto bad = [&](BadRow row) {
        if (outcome.badRows.size() < std::size_t(listedBadRows))
            outcome.badRows.push_back(std::move(row));
    };
    QVariantList values;
    while (source->next(record)) {
        ++outcome.rows;
        // A fresh list per row: columns the file lacks, or a short row does not reach, stay null
        // rather than keep the previous row's values.
        values = QVariantList(book.size());
        bool rowBad = false;
        if (!record.malformed.isEmpty()) {
            bad({record.line, QString(), QString(), record.malformed});
            rowBad = true;
        }
        // Stops at the first bad field, so a row adds at most one entry to the list and one to
        // badCount.
        for (qsizetype i = 0; i < record.fields.size() && !rowBad; ++i) {
            const QString &field = record.fields[i];
            const int c = std::size_t(i) < columnAt.size() ? columnAt[std::size_t(i)] : -1;
            if (c < 0) {
                // Spare empty fields are let through: under a header of 3 columns, a,b,c,, passes,
                // but a,b,c,,x is refused.
                if (!field.isEmpty()) {
                    bad({record.line, QString(), QString(),
                         std::size_t(i) < columnAt.size()
                             ? QStringLiteral("第 %1 栏没有列名，却有值“%2”").arg(i + 1).arg(ErrorCatalog::shortened(field))
                             : QStringLiteral("比标题行多出值“%1”（标题行有 %2 栏）").arg(ErrorCatalog::shortened(field)).arg(columnAt.size())});
                    rowBad = true;
                }
                continue;
            }
            QString why;
            values[c] = stored(book[c], field, &why);
            if (!why.isEmpty()) {
                bad({record.line, book[c], field, why});
                rowBad = true;
            }
        }
        // After the first bad row nothing more is stored, as the file will be refused, but reading
        // goes on to find the other bad rows.
        if (rowBad)
            ++outcome.badCount;
        else if (outcome.badCount == 0 && store)
            store(values, record.line);
        if (!rowBad && outcome.firstRows.size() < std::size_t(previewRows))
            outcome.firstRows.push_back(values);
        if (progress && outcome.rows % progressEvery == 0 && !progress(source->position(), source->size()))
            throw Error(ErrorCatalog::SheetCancelled);
    }
    // A last call at the full size, also for files too short to have had one before; returning
    // false here still cancels, ahead of the caller's commit.
    if (progress && !progress(source->size(), source->size()))
        throw Error(ErrorCatalog::SheetCancelled);
}

SheetImport::Outcome SheetImport::inspect(const QString &file, const Options &options, const Progress &progress)
{
    Outcome outcome;
    read(file, options, progress, outcome, {});
    return outcome;
}

SheetImport::Outcome SheetImport::append(const QString &file, const QString &database, const Options &options,
                                         const Progress &progress)
{
    auto db = Database::open(database, Database::OpenMode::ReadWrite, options.waitForWritersMs);
    BookSchema::requireTable(*db);
    Outcome outcome;
    BookWriter writer(*db); // one transaction: every book of the file, or none
    nameLines(writer, file);
    read(file, options, progress, outcome, [&](const QVariantList &values, qint64 line) { writer.insert(values, line); });
    // Rows before the first bad one may already be inserted; throwing here leaves them
    // uncommitted.
    if (outcome.badCount > 0)
        refuse(file, outcome);
    writer.commit();
    return outcome;
}

SheetImport::Outcome SheetImport::create(const QString &file, const QString &target, const Options &options,
                                         const Progress &progress)
{
    Outcome outcome;
    auto fill = [&](Database &db, BookWriter::Table table) {
        BookWriter writer(db, table);
        nameLines(writer, file);
        read(file, options, progress, outcome, [&](const QVariantList &values, qint64 line) { writer.insert(values, line); });
        if (outcome.badCount > 0)
            refuse(file, outcome);
        writer.commit();
    };
    if (Database::isServer(target)) {
        // The table and its rows in one transaction: nothing stays on the server on failure.
        auto db = Database::open(target, Database::OpenMode::Create);
        if (db->hasTable(BookSchema::table()))
            throw Error(ErrorCatalog::BooksAlreadyThere, {target});
        fill(*db, BookWriter::Table::Create);
        return outcome;
    }
    NewBookFile output(QFileInfo(target).absoluteFilePath());
    // fill() commits the rows inside the new file first; output.commit() comes after, and an
    // exception from fill() skips it.
    fill(output.database(), BookWriter::Table::Exists);
    output.commit();
    return outcome;
}

} // namespace vantrel
